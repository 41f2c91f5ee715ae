// Helpers for tests of HTTP readers against a server that sends its answer
// gzip-compressed whatever the client asked for: a small body that inflates
// to a huge one, and the process's resident memory to see what it cost.
#pragma once

#include "sanitizer.h"

#include <QByteArray>
#include <QFile>

#include <malloc.h>
#include <zlib.h>

#include <algorithm>
#include <vector>

// A gzip member of `inflated` zero bytes: about a thousandth of that on the
// wire, so a body well inside any cap of the tool stands for hundreds of
// megabytes once inflated.
inline QByteArray gzip_of_zeros(qint64 inflated)
{
    z_stream stream{};
    // 15 + 16: a gzip wrapper around the deflate stream, as "Content-Encoding:
    // gzip" announces.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return QByteArray();
    const std::vector<unsigned char> zeros(1 << 20, 0);
    std::vector<unsigned char> out(1 << 16);
    QByteArray body;
    qint64 left = inflated;
    int flush = Z_NO_FLUSH;
    do {
        const uInt take = uInt(std::min<qint64>(left, qint64(zeros.size())));
        stream.next_in = const_cast<unsigned char*>(zeros.data());
        stream.avail_in = take;
        left -= take;
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = out.data();
            stream.avail_out = uInt(out.size());
            deflate(&stream, flush);
            body.append(reinterpret_cast<char const*>(out.data()), int(out.size() - stream.avail_out));
        } while (stream.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&stream);
    return body;
}

// Resident memory figures of this process from /proc ("VmRSS:", "VmHWM:"), kB.
inline qint64 process_memory_kib(char const* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (QByteArray const& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// What the process keeps, kB: its resident size, or under a sanitizer's
// allocator the heap it has allocated and not freed (sanitizer.h).
inline qint64 kept_memory_kib()
{
    long long const heap = sanitizer_heap_kib();
    return heap >= 0 ? heap : process_memory_kib("VmRSS:");
}

// Starts a new peak ("VmHWM:") at the current resident size; false where the
// kernel does not offer it (the peak then covers the whole run). Freed heap
// goes back to the system first, so that what an earlier case left resident
// cannot hide what this one takes.
inline bool reset_peak_memory()
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}
