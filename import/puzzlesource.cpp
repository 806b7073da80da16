// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/puzzlesource.h"

#include <QRegularExpression>
#include <QStringConverter>

#include "import/bytesource.h"

namespace quorvane::import {

namespace {

QString decode(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
    return QString::fromLatin1(bytes);
}

int depthFrom(const QString& text)
{
    static const QRegularExpression mateIn(QStringLiteral("mate\\s*in\\s*(\\d+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    const auto match = mateIn.match(text);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// A text fit to show on one line of the user's terminal.
QString printable(const QByteArray& bytes, int most = 40)
{
    QString text = decode(bytes.left(most * 4)).left(most);
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) c = u'?';
    return text;
}

// Splits one CSV line; fields may be quoted, with "" for a quote inside.
// `open` tells whether the line ended inside a quoted field.
QList<QByteArray> splitCsv(const QByteArray& line, bool* open)
{
    *open = false;
    if (!line.contains('"')) return line.split(',');
    QList<QByteArray> fields;
    QByteArray field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    fields << field;
    *open = quoted;
    return fields;
}

bool isBlank(const QByteArray& line)
{
    for (char c : line)
        if (c != ' ' && c != '\t') return false;
    return true;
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
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QStringList moves;
    for (QString token : plain.split(blanks, Qt::SkipEmptyParts)) {
        token.remove(number);
        if (token.isEmpty() || token.startsWith(u'$')) continue;
        if (token == u"*" || token == u"1-0" || token == u"0-1" || token == u"1/2-1/2") continue;
        moves << token;
    }
    return moves;
}

const QList<QByteArray> kStandardColumns = {"PuzzleId",        "FEN",        "Moves",   "Rating",
                                            "RatingDeviation", "Popularity", "NbPlays", "Themes",
                                            "GameUrl",         "OpeningTags"};

}  // namespace

PuzzleStream::PuzzleStream(ByteSource& source) : source_(source) {}

QString PuzzleStream::error() const
{
    return !error_.isEmpty() ? error_ : source_.error();
}

bool PuzzleStream::readLine(QByteArray* line, bool* cut)
{
    if (hasPending_) {
        hasPending_ = false;
        line->swap(pending_);
        *cut = pendingCut_;
        return true;
    }
    // A PGN game may write all its moves on one line, so a line of PGN, and
    // the first line before the format is known, is kept up to the game's
    // own limit; a CSV row is cut at the line limit.
    const bool more =
        source_.readLine(line, cut, format_ == Format::Csv ? ByteSource::kMaxLine : kMaxGame);
    if (more) ++lineNumber_;
    return more;
}

bool PuzzleStream::detect()
{
    QByteArray first;
    bool cut = false;
    for (;;) {
        if (!readLine(&first, &cut)) {
            format_ = Format::None;
            if (error_.isEmpty() && source_.error().isEmpty())
                error_ = QStringLiteral("the file is empty");
            return false;
        }
        if (lineNumber_ == 1 && first.startsWith("\xEF\xBB\xBF")) first.remove(0, 3);
        if (!isBlank(first)) break;
    }
    const QByteArray trimmed = first.trimmed();
    static const QRegularExpression moveNumber(QStringLiteral("^1\\."));
    if (trimmed.startsWith('[') || moveNumber.match(QString::fromLatin1(trimmed)).hasMatch()) {
        format_ = Format::Pgn;
    } else {
        bool open = false;
        const QList<QByteArray> fields = splitCsv(trimmed, &open);
        auto named = [&](const char* name) {
            for (const QByteArray& f : fields)
                if (f.trimmed().compare(name, Qt::CaseInsensitive) == 0) return true;
            return false;
        };
        if (fields.size() < 3 || (!named("FEN") && fields[1].count('/') != 7)) {
            format_ = Format::None;
            error_ = QStringLiteral("the file is neither PGN nor puzzle CSV");
            return false;
        }
        format_ = Format::Csv;
        header_ = named("FEN");
        columns_ = header_ ? fields : kStandardColumns;
        auto column = [&](const char* name) {
            for (int i = 0; i < columns_.size(); ++i)
                if (columns_[i].trimmed().compare(name, Qt::CaseInsensitive) == 0) return i;
            return -1;
        };
        fenColumn_ = column("FEN");
        movesColumn_ = column("Moves");
        idColumn_ = column("PuzzleId");
        ratingColumn_ = column("Rating");
        popularityColumn_ = column("Popularity");
        playsColumn_ = column("NbPlays");
        themesColumn_ = column("Themes");
        if (fenColumn_ < 0 || movesColumn_ < 0) {
            format_ = Format::None;
            error_ = QStringLiteral("the CSV has no FEN and Moves columns");
            return false;
        }
        if (header_) return true;
    }
    pending_ = first;
    pendingCut_ = cut || (format_ == Format::Csv && first.size() > ByteSource::kMaxLine);
    hasPending_ = true;
    return true;
}

bool PuzzleStream::next(SourcePuzzle* puzzle)
{
    if (format_ == Format::Unknown && !detect()) return false;
    switch (format_) {
        case Format::Csv:
            return nextCsv(puzzle);
        case Format::Pgn:
            return nextPgn(puzzle);
        default:
            return false;
    }
}

bool PuzzleStream::nextCsv(SourcePuzzle* puzzle)
{
    QByteArray line;
    bool cut = false;
    do {
        if (!readLine(&line, &cut)) return false;
    } while (isBlank(line));
    const qint64 at = lineNumber_;
    ++count_;

    bool open = false;
    QList<QByteArray> fields = splitCsv(line, &open);
    // A quoted field may hold a line break: the row goes on on the next line.
    for (int joined = 0; open && !cut && joined < 16; ++joined) {
        QByteArray more;
        bool moreCut = false;
        if (!readLine(&more, &moreCut)) break;
        line += '\n' + more;
        cut = moreCut || line.size() > ByteSource::kMaxLine;
        fields = splitCsv(line, &open);
    }

    SourcePuzzle p;
    p.uciMoves = true;
    p.opponentMovesFirst = true;
    const QByteArray id = fields.value(idColumn_).trimmed();
    auto label = [&] {
        return idColumn_ >= 0 && !id.isEmpty() && !cut
                   ? QStringLiteral("puzzle %1").arg(printable(id))
                   : QStringLiteral("line %1").arg(at);
    };
    auto number = [&](int column, const char* name, std::optional<int>* value) {
        const QByteArray text = fields.value(column).trimmed();
        if (column < 0 || text.isEmpty()) return;
        bool ok = false;
        const int n = text.toInt(&ok);
        if (ok)
            *value = n;
        else if (p.readError.isEmpty())
            p.readError = QStringLiteral("the %1 field \"%2\" is not a number")
                              .arg(QLatin1String(name), printable(text));
    };
    if (cut)
        p.readError = QStringLiteral("the row is longer than %1 bytes").arg(ByteSource::kMaxLine);
    else if (line.contains('\0'))
        p.readError = QStringLiteral("the row holds binary bytes, not text");
    else if (open)
        p.readError = QStringLiteral("a quoted field is not closed");
    else if (fields.size() <= qMax(fenColumn_, movesColumn_))
        p.readError = QStringLiteral("the row has %1 fields, too few for the FEN and Moves columns")
                          .arg(fields.size());
    else if (header_ && fields.size() > columns_.size())
        p.readError = QStringLiteral("the row has %1 fields, more than the header's %2")
                          .arg(fields.size())
                          .arg(columns_.size());
    if (p.readError.isEmpty()) {
        number(ratingColumn_, "Rating", &p.rating);
        number(popularityColumn_, "Popularity", &p.popularity);
        number(playsColumn_, "NbPlays", &p.plays);
    }
    if (!p.readError.isEmpty()) {
        p.label = label();
        *puzzle = std::move(p);
        return true;
    }
    if (themesColumn_ >= 0) {
        p.themes = QString::fromUtf8(fields.value(themesColumn_)).split(u' ', Qt::SkipEmptyParts);
        for (const QString& theme : p.themes)
            if (theme.startsWith(QLatin1String("mateIn")) && theme.size() > 6) {
                bool ok = false;
                const int depth = QStringView(theme).mid(6).toInt(&ok);
                if (ok) p.statedDepth = depth;
            }
    }
    if (earlyChoice_) {
        p.turnedDown = earlyChoice_(p);
        if (!p.turnedDown.isEmpty()) {
            *puzzle = std::move(p);
            return true;
        }
    }
    p.label = label();
    for (int c = 0; c < fields.size() && c < columns_.size(); ++c)
        p.tags.insert(QString::fromLatin1(columns_[c].trimmed()), QString::fromUtf8(fields[c]));
    p.fen = QString::fromLatin1(fields[fenColumn_].trimmed());
    p.moves = QString::fromLatin1(fields[movesColumn_]).split(u' ', Qt::SkipEmptyParts);
    *puzzle = std::move(p);
    return true;
}

bool PuzzleStream::nextPgn(SourcePuzzle* puzzle)
{
    // Greedy on purpose: some files carry unescaped quotes in a value.
    static const QRegularExpression tag(QStringLiteral("^\\[\\s*(\\w+)\\s+\"(.*)\"\\s*\\]$"));
    SourcePuzzle current;
    QString movetext;
    bool inMoves = false, any = false, tooLong = false, binary = false;
    QByteArray raw;
    bool cut = false;
    while (readLine(&raw, &cut)) {
        const QString line = decode(raw).trimmed();
        if (line.startsWith(u'[')) {
            if (inMoves) {
                pending_.swap(raw);
                pendingCut_ = cut;
                hasPending_ = true;
                break;
            }
            any = true;
            const auto match = tag.match(line);
            if (cut || raw.size() > ByteSource::kMaxLine || !match.hasMatch()) {
                if (current.readError.isEmpty())
                    current.readError =
                        QStringLiteral("unreadable PGN tag %1").arg(printable(raw, 60));
                continue;
            }
            QString value = match.captured(2);
            value.replace(QStringLiteral("\\\""), QStringLiteral("\""));
            current.tags.insert(match.captured(1), value);
        } else if (!line.isEmpty() && !line.startsWith(u'%')) {
            if (raw.contains('\0')) binary = true;
            if (cut || movetext.size() + line.size() > kMaxGame)
                tooLong = true;
            else
                movetext += line + u'\n';
            inMoves = any = true;
        }
    }
    if (!any) return false;
    ++count_;
    current.label = QStringLiteral("game %1").arg(count_);
    current.moves = movesOf(movetext);
    current.fen = current.tags.value(QStringLiteral("FEN"));
    current.statedDepth = depthFrom(current.tags.value(QStringLiteral("Termination")));
    if (current.readError.isEmpty() && earlyChoice_) current.turnedDown = earlyChoice_(current);
    if (!current.readError.isEmpty())
        ;  // the first problem found is the one reported
    else if (binary)
        current.readError = QStringLiteral("the game holds binary bytes, not text");
    else if (tooLong)
        current.readError = QStringLiteral("the game is longer than %1 bytes").arg(kMaxGame);
    else if (games_)
        ;  // a game without a FEN tag starts from the usual position
    else if (current.fen.isEmpty())
        current.readError = QStringLiteral("the game has no FEN tag, so no puzzle position");
    else if (current.moves.isEmpty())
        current.readError = QStringLiteral("the game has no solution moves");
    *puzzle = std::move(current);
    return true;
}

SourceFile readPuzzleText(const QByteArray& bytes)
{
    SourceFile file;
    const auto source = ByteSource::fromBuffer(bytes);
    PuzzleStream stream(*source);
    SourcePuzzle puzzle;
    while (stream.next(&puzzle)) file.puzzles << puzzle;
    file.error = stream.error();
    return file;
}

}  // namespace quorvane::import
