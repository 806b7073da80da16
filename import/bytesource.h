// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The importer's input, read once from front to back in pieces of fixed
// size: a file, standard input or a buffer, Zstandard-compressed or not
// (recognised by the frame's magic number, not by the file name). Whatever
// the input's size, a reader holds at most its two buffers and one line.

#include <QByteArray>
#include <QString>
#include <memory>

namespace quorvane::import {

class ByteSource {
public:
    // Longest line kept unless the caller asks for more; the rest of a
    // longer line is skipped and the line reported as cut.
    static constexpr qsizetype kMaxLine = 64 * 1024;
    static constexpr qsizetype kChunk = 128 * 1024;

    // Opens a file, or standard input for "-". Null, with the reason, when
    // the file cannot be opened.
    static std::unique_ptr<ByteSource> open(const QString& path, QString* error);
    // Reads from bytes held in memory (tests, fuzzing).
    static std::unique_ptr<ByteSource> fromBuffer(const QByteArray& bytes);

    virtual ~ByteSource();

    // The next line without its line end (LF, CRLF or CR). False at the end
    // of the input, or when it could not be read further (see error()).
    // `cut` tells whether the line was longer than `most` bytes.
    bool readLine(QByteArray* line, bool* cut = nullptr, qsizetype most = kMaxLine);

    // Why the input ended before its end: a read error, a truncated or
    // corrupt compressed stream. Empty when it was read to its end.
    QString error() const { return error_; }
    bool compressed() const { return compressed_; }
    // Bytes taken from the file or pipe so far (compressed bytes for .zst).
    qint64 bytesRead() const { return bytesRead_; }
    // Most bytes ever held at once in the reader's buffers and line.
    qint64 mostHeld() const { return mostHeld_; }

protected:
    ByteSource() = default;
    // Raw bytes of the input: up to max bytes, 0 at the end, -1 on error
    // (with error_ set).
    virtual qint64 readRaw(char* data, qint64 max) = 0;
    QString error_;

private:
    bool fill();
    bool fillPlain();
    bool fillCompressed();
    void noteHeld(qsizetype lineSize);

    // Two buffers of kChunk bytes, allocated once: the bytes as read
    // (compressed input only) and the text not yet handed out.
    std::unique_ptr<char[]> raw_;
    qsizetype rawSize_ = 0, rawPos_ = 0;
    std::unique_ptr<char[]> text_;
    qsizetype textSize_ = 0, textPos_ = 0;
    bool started_ = false;
    bool compressed_ = false;
    bool rawEnded_ = false;
    bool frameOpen_ = false;  // a compressed frame has begun and not ended
    bool pendingCr_ = false;  // the last line ended with CR; skip an LF next
    void* zstd_ = nullptr;
    qint64 bytesRead_ = 0;
    qint64 mostHeld_ = 0;
};

// How an input given as `path` ("-" for standard input) is named in
// messages: its file name, or "stdin".
QString inputName(const QString& path);
// Its size in bytes, for progress; -1 for standard input.
qint64 inputSize(const QString& path);

}  // namespace quorvane::import
