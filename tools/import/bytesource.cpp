// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/import/bytesource.h"

#include <QFile>
#include <fcntl.h>
#include <unistd.h>
#include <zstd.h>

#include <cerrno>
#include <cstring>

namespace quorvane::import {

namespace {

class FileSource : public ByteSource {
public:
    FileSource(int fd, bool owned) : fd_(fd), owned_(owned) {}
    ~FileSource() override
    {
        if (owned_) ::close(fd_);
    }

protected:
    qint64 readRaw(char* data, qint64 max) override
    {
        for (;;) {
            const ssize_t n = ::read(fd_, data, size_t(max));
            if (n >= 0) return n;
            if (errno == EINTR) continue;
            error_ = QStringLiteral("cannot read further: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            return -1;
        }
    }

private:
    int fd_;
    bool owned_;
};

// Serves bytes already in memory through the same readRaw contract: once pos_ reaches the size,
// the count is 0, which means the end. Its QByteArray member keeps a reference to the shared data
// while the source lives.
class BufferSource : public ByteSource {
public:
    explicit BufferSource(const QByteArray& bytes) : bytes_(bytes) {}

protected:
    qint64 readRaw(char* data, qint64 max) override
    {
        const qint64 n = qMin(max, qint64(bytes_.size()) - pos_);
        std::memcpy(data, bytes_.constData() + pos_, size_t(n));
        pos_ += n;
        return n;
    }

private:
    QByteArray bytes_;
    qint64 pos_ = 0;
};

bool startsAFrame(const QByteArray& bytes)
{
    static const char magic[] = {'\x28', '\xB5', '\x2F', '\xFD'};
    return bytes.size() >= 4 && std::memcmp(bytes.constData(), magic, 4) == 0;
}

}  // namespace

// "-" selects standard input, which is not owned. On failure the result is null and *error is set;
// errors while reading surface later, through error_.
std::unique_ptr<ByteSource> ByteSource::open(const QString& path, QString* error)
{
    if (path == u"-") return std::make_unique<FileSource>(0, false);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = QStringLiteral("cannot read the file: %1")
                     .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return nullptr;
    }
    return std::make_unique<FileSource>(fd, true);
}

std::unique_ptr<ByteSource> ByteSource::fromBuffer(const QByteArray& bytes)
{
    return std::make_unique<BufferSource>(bytes);
}

ByteSource::~ByteSource()
{
    if (zstd_) ZSTD_freeDStream(static_cast<ZSTD_DStream*>(zstd_));
}

bool ByteSource::readLine(QByteArray* line, bool* cut)
{
    line->clear();
    bool wasCut = false, any = false;
    for (;;) {
        if (textPos_ >= text_.size()) {
            if (!fill()) {
                if (cut) *cut = wasCut;
                // A line broken off by a read error is not handed out.
                return any && error_.isEmpty();
            }
            continue;
        }
        if (pendingCr_) {
            pendingCr_ = false;
            if (text_[textPos_] == '\n') {
                ++textPos_;
                continue;
            }
        }
        const char* begin = text_.constData() + textPos_;
        const qsizetype left = text_.size() - textPos_;
        const char* stop = static_cast<const char*>(std::memchr(begin, '\n', size_t(left)));
        const qsizetype upTo = stop ? stop - begin : left;
        if (const void* cr = std::memchr(begin, '\r', size_t(upTo))) stop = static_cast<const char*>(cr);
        const qsizetype n = stop ? stop - begin : left;
        any = true;
        const qsizetype room = kMaxLine - line->size();
        if (n > room) wasCut = true;
        line->append(begin, qMin(n, room));
        noteHeld(line->size());
        textPos_ += n;
        if (stop) {
            ++textPos_;
            pendingCr_ = *stop == '\r';
            if (cut) *cut = wasCut;
            return true;
        }
    }
}

bool ByteSource::fill()
{
    if (!error_.isEmpty()) return false;
    if (!started_) {
        started_ = true;
        raw_.resize(kChunk);
        const qint64 n = readRaw(raw_.data(), kChunk);
        if (n < 0) return false;
        bytesRead_ += n;
        raw_.resize(n);
        compressed_ = startsAFrame(raw_);
        if (!compressed_) {
            text_.swap(raw_);
            raw_.clear();
            textPos_ = 0;
            noteHeld(0);
            return !text_.isEmpty();
        }
        zstd_ = ZSTD_createDStream();
        ZSTD_initDStream(static_cast<ZSTD_DStream*>(zstd_));
        rawPos_ = 0;
    }
    const bool more = compressed_ ? fillCompressed() : fillPlain();
    noteHeld(0);
    return more;
}

bool ByteSource::fillPlain()
{
    text_.resize(kChunk);
    const qint64 n = readRaw(text_.data(), kChunk);
    textPos_ = 0;
    if (n <= 0) {
        text_.clear();
        return false;
    }
    bytesRead_ += n;
    text_.resize(n);
    return true;
}

bool ByteSource::fillCompressed()
{
    auto* stream = static_cast<ZSTD_DStream*>(zstd_);
    for (;;) {
        if (rawPos_ >= raw_.size() && !rawEnded_) {
            raw_.resize(kChunk);
            const qint64 n = readRaw(raw_.data(), kChunk);
            if (n < 0) return false;
            bytesRead_ += n;
            raw_.resize(n);
            rawPos_ = 0;
            rawEnded_ = n == 0;
        }
        const bool noInput = rawPos_ >= raw_.size();
        if (noInput && !frameOpen_) return false;
        ZSTD_inBuffer in{raw_.constData(), size_t(raw_.size()), size_t(rawPos_)};
        text_.resize(kChunk);
        ZSTD_outBuffer out{text_.data(), size_t(kChunk), 0};
        const size_t result = ZSTD_decompressStream(stream, &out, &in);
        rawPos_ = qsizetype(in.pos);
        textPos_ = 0;
        text_.resize(qsizetype(out.pos));
        if (ZSTD_isError(result)) {
            error_ = QStringLiteral("the compressed input is corrupt (%1)")
                         .arg(QString::fromLatin1(ZSTD_getErrorName(result)));
            return false;
        }
        frameOpen_ = result != 0;
        if (out.pos > 0) return true;
        if (noInput) {
            error_ = QStringLiteral("the compressed input ends in the middle of a frame: it is "
                                    "truncated");
            return false;
        }
    }
}

void ByteSource::noteHeld(qsizetype lineSize)
{
    mostHeld_ = qMax(mostHeld_, qint64(raw_.capacity() + text_.capacity() + lineSize));
}

}  // namespace quorvane::import
