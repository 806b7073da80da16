# Precompiled headers: most of the compile time of a file here is the Qt
# headers it includes (a test's <QtTest> brings in all of Qt Core), parsed
# again for every file. Each library precompiles the Qt and standard headers
# its files use most; the tests share the precompiled headers of their
# support library. GCC only: the fuzz build (Clang) compiles without them.
# With ccache, scripts/build sets the sloppiness under which ccache caches
# files compiled with a precompiled header.
option(QUORVANE_PRECOMPILED_HEADERS "Precompile the common Qt and standard headers" ON)

set(QUORVANE_PCH_CORE
    <QString> <QStringList> <QList> <QVector> <QHash> <QFile> <QFileInfo> <QDir> <QDateTime>
    <QImage> <QPainter> <QSqlDatabase> <QSqlQuery> <QSqlError> <QSqlRecord>
    <algorithm> <functional> <memory> <optional> <vector>)
set(QUORVANE_PCH_WIDGETS ${QUORVANE_PCH_CORE}
    <QApplication> <QWidget> <QLabel> <QPushButton> <QDialog> <QMainWindow> <QMessageBox>
    <QTableWidget> <QTimer> <QPointer>)

function(quorvane_precompile target)
    if(QUORVANE_PRECOMPILED_HEADERS AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_precompile_headers(${target} PRIVATE ${ARGN})
    endif()
endfunction()

function(quorvane_precompile_like target from)
    if(QUORVANE_PRECOMPILED_HEADERS AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_precompile_headers(${target} REUSE_FROM ${from})
    endif()
endfunction()
