// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/import/puzzlesource.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringConverter>

namespace quorvane::import {

namespace {

// Reads PGN games or CSV rows from a byte source and hands them out one at a time as SourcePuzzle
// values. The first call of next() runs detect(), which settles the format for the whole stream,
// and each call then goes to the reader for that format. A line read too far, the first data line
// or the tag that opens the next game, waits in pending_ until readLine() returns it. A fault in
// one puzzle goes into its readError and reading goes on, while a fault of the whole input goes
// into error_ and ends it.
QString decode(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end count as an error, instead of being held back
    // for a later call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
    // Every byte is a character in this encoding, so the fallback cannot fail.
    return QString::fromLatin1(bytes);
}

// Finds the phrase anywhere in the text, in any case: "White mates, Mate in 3" gives 3. Without a
// match, or with a number too large for an int, the result is 0, which means no stated depth.
int depthFrom(const QString& text)
{
    static const QRegularExpression mateIn(QStringLiteral("mate\\s*in\\s*(\\d+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    const auto match = mateIn.match(text);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// Splits one CSV line; fields may be quoted, with "" for a quote inside.
QStringList splitCsv(const QString& line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    fields << field;
    return fields;
}

SourceFile readCsv(const QStringList& lines)
{
    SourceFile file;
    QStringList columns = {QStringLiteral("PuzzleId"), QStringLiteral("FEN"),
                           QStringLiteral("Moves")};
    int first = 0;
    const QStringList head = splitCsv(lines.value(0).trimmed());
    if (head.contains(QStringLiteral("FEN"), Qt::CaseInsensitive)) {
        columns = head;
        first = 1;
    }
    auto column = [&](const char* name) {
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i].trimmed().compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    const int fenColumn = column("FEN");
    const int movesColumn = column("Moves");
    const int idColumn = column("PuzzleId");
    if (fenColumn < 0 || movesColumn < 0) {
        file.error = QStringLiteral("the CSV has no FEN and Moves columns");
        return file;
    }
    for (int i = first; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty()) continue;
        const QStringList fields = splitCsv(line);
        SourcePuzzle puzzle;
        puzzle.label = idColumn >= 0 && !fields.value(idColumn).isEmpty()
                           ? QStringLiteral("puzzle %1").arg(fields.value(idColumn))
                           : QStringLiteral("line %1").arg(i + 1);
        for (int c = 0; c < fields.size() && c < columns.size(); ++c)
            puzzle.tags.insert(columns[c].trimmed(), fields[c]);
        puzzle.fen = fields.value(fenColumn).trimmed();
        puzzle.moves = fields.value(movesColumn).split(u' ', Qt::SkipEmptyParts);
        puzzle.uciMoves = true;
        puzzle.opponentMovesFirst = true;
        static const QRegularExpression theme(QStringLiteral("\\bmateIn(\\d+)\\b"));
        const auto match = theme.match(puzzle.tags.value(QStringLiteral("Themes")));
        if (match.hasMatch()) puzzle.statedDepth = match.captured(1).toInt();
        if (fields.size() <= qMax(fenColumn, movesColumn))
            puzzle.readError = QStringLiteral("the line has too few fields");
        file.puzzles << puzzle;
    }
    return file;
}

// Moves of the main line: comments, variations, move numbers, NAGs and the
// result are dropped.
QStringList movesOf(const QString& movetext)
{
    QString plain;
    int braces = 0, parens = 0;
    bool lineComment = false;
    for (QChar c : movetext) {
        if (lineComment) {
            if (c == u'\n') lineComment = false;
            continue;
        }
        if (braces) {
            if (c == u'}') --braces;
            continue;
        }
        if (c == u'{')
            ++braces;
        else if (c == u';')
            lineComment = true;
        else if (c == u'(')
            ++parens;
        else if (c == u')')
            parens = qMax(0, parens - 1);
        else if (!parens)
            plain += c;
        if (braces || lineComment || parens) plain += u' ';
    }
    static const QRegularExpression number(QStringLiteral("^\\d+\\.+"));
    QStringList moves;
    for (QString token :
         plain.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        token.remove(number);
        if (token.isEmpty() || token.startsWith(u'$')) continue;
        if (token == u"*" || token == u"1-0" || token == u"0-1" || token == u"1/2-1/2") continue;
        moves << token;
    }
    return moves;
}

SourceFile readPgn(const QString& text)
{
    SourceFile file;
    // Greedy on purpose: some files carry unescaped quotes in a value.
    static const QRegularExpression tag(QStringLiteral("^\\[\\s*(\\w+)\\s+\"(.*)\"\\s*\\]$"));
    SourcePuzzle current;
    QString movetext;
    bool inMoves = false, any = false;
    auto finish = [&] {
        if (!any) return;
        current.label = QStringLiteral("game %1").arg(file.puzzles.size() + 1);
        current.moves = movesOf(movetext);
        current.fen = current.tags.value(QStringLiteral("FEN"));
        current.statedDepth = depthFrom(current.tags.value(QStringLiteral("Termination")));
        if (!current.readError.isEmpty())
            ;  // the first problem found is the one reported
        else if (current.fen.isEmpty())
            current.readError = QStringLiteral("the game has no FEN tag, so no puzzle position");
        else if (current.moves.isEmpty())
            current.readError = QStringLiteral("the game has no solution moves");
        file.puzzles << current;
        current = SourcePuzzle();
        movetext.clear();
        inMoves = false;
        any = false;
    };
    for (const QString& raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[')) {
            if (inMoves) finish();
            const auto match = tag.match(line);
            if (!match.hasMatch()) {
                current.readError = QStringLiteral("unreadable PGN tag %1").arg(line.left(60));
                any = true;
                continue;
            }
            QString value = match.captured(2);
            value.replace(QStringLiteral("\\\""), QStringLiteral("\""));
            current.tags.insert(match.captured(1), value);
            any = true;
        } else if (!line.isEmpty() && !line.startsWith(u'%')) {
            movetext += line + u'\n';
            inMoves = any = true;
        }
    }
    finish();
    return file;
}

}  // namespace

SourceFile readPuzzleText(const QByteArray& bytes)
{
    QString text = decode(bytes);
    text.remove(u'\r');
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    const QStringList lines = text.split(u'\n');
    QString firstLine;
    for (const QString& l : lines) {
        if (!l.trimmed().isEmpty()) {
            firstLine = l.trimmed();
            break;
        }
    }
    if (firstLine.startsWith(u'[') ||
        QRegularExpression(QStringLiteral("^1\\.")).match(firstLine).hasMatch())
        return readPgn(text);
    const QStringList fields = splitCsv(firstLine);
    if (fields.size() >= 3 && (fields.contains(QStringLiteral("FEN"), Qt::CaseInsensitive) ||
                               fields[1].count(u'/') == 7)) {
        QStringList kept;
        for (const QString& l : lines)
            if (!l.trimmed().isEmpty()) kept << l;
        return readCsv(kept);
    }
    SourceFile file;
    file.error = firstLine.isEmpty() ? QStringLiteral("the file is empty")
                                     : QStringLiteral("the file is neither PGN nor puzzle CSV");
    return file;
}

SourceFile readPuzzleFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        SourceFile file;
        file.error = QStringLiteral("cannot read the file: %1").arg(f.errorString());
        return file;
    }
    return readPuzzleText(f.readAll());
}

}  // namespace quorvane::import
