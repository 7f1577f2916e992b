/*
 * Reads a sitemap's bytes, first inflating them with zlib when they begin with the gzip magic
 * bytes, up to the sitemap size limit. It then walks the XML with a stream reader. A stack of open
 * element names decides whether each <loc> text is a page URL or a sitemap URL.
 */
#include "web/site/SitemapReader.h"

#include <zlib.h>

#include <QByteArray>
#include <QXmlStreamReader>

bool Gunzip(const std::string& compressed, std::size_t limit, std::string& out) {
    out.clear();
    z_stream stream{};
    // 16 + MAX_WBITS: a gzip header and trailer around the deflate data.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return false;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    // Inflates in 64 KiB chunks, each appended to out as soon as it is produced.
    char buffer[65536];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END)
            break;
        out.append(buffer, sizeof buffer - stream.avail_out);
        // The limit is checked after each chunk, so out may pass it by up to one buffer before the
        // loop stops, and the result is then false.
        if (out.size() > limit)
            break;
        if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0)
            break;  // the input ended before the stream did
    }
    inflateEnd(&stream);
    // Success needs the stream's end within the limit. Corrupt data, cut-off input and output over
    // the limit all give false.
    return status == Z_STREAM_END && out.size() <= limit;
}

SitemapContent ReadSitemap(const std::string& bytes) {
    SitemapContent content;
    std::string plain;
    const bool gzipped = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1F &&
                         static_cast<unsigned char>(bytes[1]) == 0x8B;
    if (gzipped && !Gunzip(bytes, kSitemapMaxBytes, plain)) {
        content.problem = "not a whole gzip file";
        return content;
    }
    // fromRawData does not copy, which is sound here because plain and bytes both outlive the
    // reader.
    QXmlStreamReader xml(
        QByteArray::fromRawData(gzipped ? plain.data() : bytes.data(),
                                static_cast<qsizetype>(gzipped ? plain.size() : bytes.size())));
    // The element each <loc> belongs to: "url" or "sitemap".
    QStringList open;
    bool rootSeen = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QString name = xml.name().toString();
            // Only the first start element is checked as the root; any other root stops the
            // reading at once with nothing listed.
            if (!rootSeen && name != QLatin1String("urlset") && name != QLatin1String("sitemapindex")) {
                content.problem =
                    "its root element is <" + name.toStdString() + ">, not <urlset> or <sitemapindex>";
                return content;
            }
            rootSeen = true;
            // A <loc> whose enclosing element is neither url nor sitemap, such as one directly
            // under the root, goes to neither list.
            if (name == QLatin1String("loc") && !open.isEmpty()) {
                const std::string loc = xml.readElementText().trimmed().toStdString();
                if (open.back() == QLatin1String("url"))
                    content.pages.push_back(loc);
                else if (open.back() == QLatin1String("sitemap"))
                    content.sitemaps.push_back(loc);
                continue;  // readElementText consumed the end element
            }
            open.push_back(name);
        } else if (token == QXmlStreamReader::EndElement && !open.isEmpty()) {
            open.pop_back();
        }
    }
    // An XML error sets the problem, but the URLs read before it are kept.
    if (xml.hasError())
        content.problem =
            "not XML: " + xml.errorString().toStdString() + " at line " + std::to_string(xml.lineNumber());
    else if (!rootSeen)
        content.problem = "no XML element";
    return content;
}
