// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/bytesource.h"

#include <fcntl.h>
#include <unistd.h>
#include <zstd.h>

#include <QFile>
#include <QFileInfo>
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
            error_ = QStringLiteral("cannot read further: %1")
                         .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return -1;
        }
    }

private:
    int fd_;
    bool owned_;
};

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

}  // namespace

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

bool ByteSource::readLine(QByteArray* line, bool* cut, qsizetype most)
{
    line->clear();
    bool wasCut = false, any = false;
    for (;;) {
        if (textPos_ >= textSize_) {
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
        const char* begin = text_.get() + textPos_;
        const qsizetype left = textSize_ - textPos_;
        const char* stop = static_cast<const char*>(std::memchr(begin, '\n', size_t(left)));
        const qsizetype upTo = stop ? stop - begin : left;
        if (const void* cr = std::memchr(begin, '\r', size_t(upTo)))
            stop = static_cast<const char*>(cr);
        const qsizetype n = stop ? stop - begin : left;
        any = true;
        const qsizetype room = most - line->size();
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
        text_ = std::make_unique<char[]>(kChunk);
        const qint64 n = readRaw(text_.get(), kChunk);
        if (n < 0) return false;
        bytesRead_ += n;
        textSize_ = qsizetype(n);
        textPos_ = 0;
        static const char magic[] = {'\x28', '\xB5', '\x2F', '\xFD'};
        compressed_ = n >= 4 && std::memcmp(text_.get(), magic, 4) == 0;
        noteHeld(0);
        if (!compressed_) return n > 0;
        // The first chunk was compressed bytes: it becomes the input.
        raw_ = std::make_unique<char[]>(kChunk);
        std::swap(raw_, text_);
        rawSize_ = textSize_;
        rawPos_ = 0;
        textSize_ = 0;
        zstd_ = ZSTD_createDStream();
        ZSTD_initDStream(static_cast<ZSTD_DStream*>(zstd_));
    }
    const bool more = compressed_ ? fillCompressed() : fillPlain();
    noteHeld(0);
    return more;
}

bool ByteSource::fillPlain()
{
    const qint64 n = readRaw(text_.get(), kChunk);
    textPos_ = 0;
    textSize_ = qsizetype(qMax<qint64>(n, 0));
    if (n <= 0) return false;
    bytesRead_ += n;
    return true;
}

bool ByteSource::fillCompressed()
{
    auto* stream = static_cast<ZSTD_DStream*>(zstd_);
    for (;;) {
        if (rawPos_ >= rawSize_ && !rawEnded_) {
            const qint64 n = readRaw(raw_.get(), kChunk);
            if (n < 0) return false;
            bytesRead_ += n;
            rawSize_ = qsizetype(n);
            rawPos_ = 0;
            rawEnded_ = n == 0;
        }
        const bool noInput = rawPos_ >= rawSize_;
        if (noInput && !frameOpen_) return false;
        ZSTD_inBuffer in{raw_.get(), size_t(rawSize_), size_t(rawPos_)};
        ZSTD_outBuffer out{text_.get(), size_t(kChunk), 0};
        const size_t result = ZSTD_decompressStream(stream, &out, &in);
        rawPos_ = qsizetype(in.pos);
        textPos_ = 0;
        textSize_ = qsizetype(out.pos);
        if (ZSTD_isError(result)) {
            error_ = QStringLiteral("the compressed input is corrupt (%1)")
                         .arg(QString::fromLatin1(ZSTD_getErrorName(result)));
            return false;
        }
        frameOpen_ = result != 0;
        if (out.pos > 0) return true;
        if (noInput) {
            error_ = QStringLiteral(
                "the compressed input ends in the middle of a frame: it is "
                "truncated");
            return false;
        }
    }
}

void ByteSource::noteHeld(qsizetype lineSize)
{
    const qint64 buffers = (raw_ ? kChunk : 0) + (text_ ? kChunk : 0);
    mostHeld_ = qMax(mostHeld_, buffers + lineSize);
}

QString inputName(const QString& path)
{
    return path == u"-" ? QStringLiteral("stdin") : QFileInfo(path).fileName();
}

qint64 inputSize(const QString& path)
{
    return path == u"-" ? -1 : QFileInfo(path).size();
}

}  // namespace quorvane::import
