// SPDX-License-Identifier: GPL-3.0-or-later
// Encoding detection over a public set of files named by their encoding
// (FOLDER/.../ENCODING.txt, or Python's cjkencodings NAME.txt): how many show the
// text an independent decoder (iconv, by the file's name) gives, and whether each
// saves back byte for byte. With --cost FILE: the detector's time on its bounded
// sample and the whole decoding of FILE.
#include "platform/TextCodec.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <iconv.h>

namespace {

// Converts all of in with one iconv call into UTF-8 text in out; returns false if iconv does not
// know the charset or stops on bytes it cannot convert.
bool decodeByName(const QByteArray& in, const QByteArray& charset, QByteArray& out)
{
    iconv_t cd = iconv_open("UTF-8", charset.constData());
    if (cd == iconv_t(-1))
        return false;
    // Room for four output bytes per input byte, plus 16: 10 input bytes get a 56-byte buffer.
    out.resize(in.size() * 4 + 16);
    char* ip = const_cast<char*>(in.constData());
    size_t il = size_t(in.size());
    char* op = out.data();
    size_t ol = size_t(out.size());
    const size_t done = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    if (done == size_t(-1))
        return false;
    // ol is what iconv left unwritten, so 56 bytes with 20 left keeps 36.
    out.resize(out.size() - qsizetype(ol));
    // A byte order mark in iconv's result is dropped, so it is not counted as text when compared
    // with the detector's output.
    if (out.startsWith("\xEF\xBB\xBF"))
        out.remove(0, 3);
    return true;
}

// An empty array when the file cannot be opened.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Throws all output away, so the cost case times detection and decoding without keeping the text.
class CountingSink final : public platform::Utf8Sink
{
public:
    void reserve(qsizetype) override {}
    void append(const char*, qsizetype) override {}
    void clear() override {}
};

int cost(const QString& path)
{
    const QByteArray bytes = fileBytes(path);
    QElapsedTimer timer;
    timer.start();
    CountingSink sink;
    const platform::TextFormat format = platform::decodeText(bytes, sink);
    std::printf("%s: %lld MB decoded as %s in %lld ms\n", qPrintable(path),
                static_cast<long long>(bytes.size() >> 20),
                qPrintable(platform::encodingName(format)),
                static_cast<long long>(timer.elapsed()));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // Only exactly "--cost FILE" takes this path; any other arguments are read as folders.
    if (args.size() == 2 && args.first() == QLatin1String("--cost"))
        return cost(args.last());
    QStringList files;
    for (const QString& folder : args) {
        QDirIterator it(folder, {QStringLiteral("*.txt"), QStringLiteral("*.le"),
                                 QStringLiteral("*.be")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
    }
    // Sorted so the report's order does not depend on the order the directories are listed in.
    files.sort();
    int total = 0;
    int shown = 0;
    int exact = 0;
    for (const QString& path : files) {
        // Everything before the last dot: "UTF-16LE.txt" gives "UTF-16LE".
        QString charset = QFileInfo(path).completeBaseName();
        if (charset.endsWith(QLatin1String("-utf8")))
            continue; // cjkencodings' own references
        // "shift_jis" becomes "shift-jis" for iconv.
        charset.replace(u'_', u'-');
        const QByteArray bytes = fileBytes(path);
        QByteArray intended;
        // Skipped files do not count in total.
        if (!decodeByName(bytes, charset.toLatin1(), intended))
            continue; // a charset iconv does not know
        ++total;
        platform::ByteArraySink sink;
        platform::TextFormat format = platform::decodeText(bytes, sink);
        const bool ok = sink.bytes == intended;
        // Byte for byte only if re-encoding the decoded text in the detected format gives back the
        // file's bytes.
        const bool same = platform::encodeText(sink.bytes, format) == bytes;
        shown += ok;
        exact += same;
        // Only the last two parts of the path: "a/b/c/UTF-8.txt" prints as "c/UTF-8.txt".
        std::printf("%-44s %-18s %s%s\n", qPrintable(path.section(u'/', -2)),
                    qPrintable(platform::encodingName(format)), ok ? "shown" : "WRONG",
                    same ? "" : " NOT BYTE-EXACT");
    }
    std::printf("%d files: %d shown as intended, %d saved back byte for byte\n", total, shown,
                exact);
    return 0;
}
