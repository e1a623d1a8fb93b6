// Objects 1 to 3 are the catalog, the page tree (written last, when its
// kids are known) and the document information; each page adds three: the
// page, its content stream and its image. Numbers are written with
// std::to_chars, which no locale changes (the programs run under Qt, which
// takes the user's locale for the C library).
#include "app/programs/pdf_pages_writer.h"

#include <QByteArray>

#include <charconv>
#include <cstring>
#include <string>

namespace {

constexpr int32_t kPageTree = 2;

// A length in points to the millionth, without trailing zeros.
std::string points(double value)
{
    char text[64];
    const auto [end, ec] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    if (ec != std::errc())
        return "0";
    std::string s(text, end);
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s;
}

std::string ref(int32_t object)
{
    return std::to_string(object) + " 0 R";
}

} // namespace

PdfPagesWriter::PdfPagesWriter(FILE* file) : file_(file)
{
    // The comment of bytes above 127 marks the file as binary for transfers.
    static const char header[] = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    ok_ = file_ && put(header, sizeof header - 1);
    offsets_.assign(3, 0);
    ok_ = ok_ && begin(1) && put("<< /Type /Catalog /Pages " + ref(kPageTree) + " >>\nendobj\n");
    ok_ = ok_ && begin(3) && put("<< /Creator (Tessmarline) >>\nendobj\n");
}

bool PdfPagesWriter::put(const char* text, size_t size)
{
    return std::fwrite(text, 1, size, file_) == size;
}

int32_t PdfPagesWriter::newObject()
{
    offsets_.push_back(0);
    return static_cast<int32_t>(offsets_.size());
}

bool PdfPagesWriter::begin(int32_t number)
{
    if (std::fseek(file_, 0, SEEK_END) != 0)
        return false;
    const long at = std::ftell(file_);
    if (at < 0)
        return false;
    offsets_[size_t(number) - 1] = at;
    return put(std::to_string(number) + " 0 obj\n");
}

bool PdfPagesWriter::Add(const PageBitmap& page)
{
    if (!ok_ || page.width() <= 0 || page.height() <= 0 || !(page.xDpi > 0) || !(page.yDpi > 0))
        return false;
    const auto width = static_cast<uint32_t>(page.width());
    const auto height = static_cast<uint32_t>(page.height());
    // Rows top first, packed to whole bytes; the bitmap's padding is white.
    const size_t rowBytes = (size_t(width) + 7) / 8;
    QByteArray rows;
    rows.resize(qsizetype(rowBytes * height));
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(rows.data() + rowBytes * y,
                    page.bits.data() + size_t(page.stride()) * (height - 1 - y), rowBytes);
    QByteArray packed = qCompress(rows);
    rows = QByteArray();
    if (packed.size() <= 4)
        return ok_ = false;
    // qCompress puts the length before the zlib stream that Flate reads.
    const char* data = packed.constData() + 4;
    const size_t size = size_t(packed.size()) - 4;

    const std::string w = points(width / page.xDpi * 72), h = points(height / page.yDpi * 72);
    const std::string content = "q\n" + w + " 0 0 " + h + " 0 0 cm\n0 g\n/Im0 Do\nQ\n";
    const int32_t pageObject = newObject(), contentObject = newObject(), imageObject = newObject();
    ok_ = begin(pageObject) &&
          put("<< /Type /Page /Parent " + ref(kPageTree) + " /MediaBox [0 0 " + w + " " + h +
              "] /Resources << /XObject << /Im0 " + ref(imageObject) + " >> >> /Contents " +
              ref(contentObject) + " >>\nendobj\n") &&
          begin(contentObject) &&
          put("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
              "endstream\nendobj\n") &&
          begin(imageObject) &&
          put("<< /Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
              std::to_string(height) +
              " /ImageMask true /BitsPerComponent 1 /Decode [1 0] /Filter /FlateDecode /Length " +
              std::to_string(size) + " >>\nstream\n") &&
          put(data, size) && put("\nendstream\nendobj\n");
    if (ok_)
        pageObjects_.push_back(pageObject);
    return ok_;
}

bool PdfPagesWriter::Finish()
{
    if (!ok_ || pageObjects_.empty())
        return false;
    std::string kids;
    for (const int32_t p : pageObjects_)
        kids += (kids.empty() ? "" : " ") + ref(p);
    ok_ = begin(kPageTree) && put("<< /Type /Pages /Kids [" + kids + "] /Count " +
                                  std::to_string(pageObjects_.size()) + " >>\nendobj\n");
    if (!ok_ || std::fseek(file_, 0, SEEK_END) != 0)
        return ok_ = false;
    const long xref = std::ftell(file_);
    std::string table =
        "xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n";
    for (const long offset : offsets_) {
        char line[32];
        std::snprintf(line, sizeof line, "%010ld 00000 n \n", offset);
        table += line;
    }
    table += "trailer\n<< /Size " + std::to_string(offsets_.size() + 1) + " /Root " + ref(1) +
             " /Info " + ref(3) + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return ok_ = xref >= 0 && put(table) && std::fflush(file_) == 0;
}
