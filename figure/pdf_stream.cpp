/*
 * Writes a one-page PDF front to back, without ever seeking in the device. begin() writes the
 * first objects and opens the compressed stream; the caller then appends operators to content()
 * and calls flushContent() after them, and finish() closes the stream and writes the remaining
 * objects and the table of offsets. written_ counts the bytes put out and supplies each offset and
 * the stream's length. After a failure ok_ stays false and put() writes nothing more.
 */
#include "figure/pdf_stream.h"

#include "figure/text_out.h"

namespace figure {

namespace {

// Both the amount of content that sets off a compression and the size of the output buffer.
constexpr std::size_t kChunk = 1 << 16;

// Objects: 1 catalogue, 2 page tree, 3 page, 4 content, 5 its length, 6 font, 7 info,
// 8 resources, then one form per dot diameter.
constexpr int kObjects = 8;

// Measured on a figure of 1,000 distinct sets: level 1 wrote 0.64 KB a set in 80 ms, level 6
// 0.43 KB in 117 ms and level 9 no smaller; a few hundred bytes a set are not worth half as
// long again.
constexpr int kLevel = Z_BEST_SPEED;

// Fixed notation, since PDF numbers have no exponent form.
QByteArray number(double value) {
    return QByteArray::number(value, 'f', 3);
}

} // namespace

// Slot 0 stays unused, so an object's number is its index.
PdfStream::PdfStream(QIODevice& device) : device_(device), offsets_(kObjects + 1, 0) {
    pending_.reserve(kChunk + 4096);
    out_.resize(kChunk);
}

PdfStream::~PdfStream() {
    if (zipOpen_) {
        // Frees zlib's state also when the writing was given up before finish().
        deflateEnd(&zip_);
    }
}

bool PdfStream::put(const QByteArray& bytes) {
    if (ok_) {
        // A short write counts as a failure.
        ok_ = device_.write(bytes) == bytes.size();
        written_ += bytes.size();
    }
    return ok_;
}

bool PdfStream::begin(double width, double height) {
    // The second line's bytes above 127 tell tools the file is binary.
    put("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
    // object() notes the current position, so it has to come right before the put() that writes
    // the object.
    object(1);
    put("1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
    object(2);
    put("2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n");
    object(3);
    put("3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + number(width) + ' ' +
        number(height) + "] /Contents 4 0 R /Resources 8 0 R >>\nendobj\n");
    object(4);
    // The length is unknown until the content is compressed, so it refers to object 5, which
    // finish() writes.
    put("4 0 obj\n<< /Length 5 0 R /Filter /FlateDecode >>\nstream\n");
    streamStart_ = written_;
    zipOpen_ = deflateInit(&zip_, kLevel) == Z_OK;
    ok_ = ok_ && zipOpen_;
    return ok_;
}

bool PdfStream::deflateOut(int flush) {
    zip_.next_in = reinterpret_cast<Bytef*>(pending_.data());
    zip_.avail_in = static_cast<uInt>(pending_.size());
    int result = Z_OK;
    do {
        zip_.next_out = out_.data();
        zip_.avail_out = static_cast<uInt>(out_.size());
        result = deflate(&zip_, flush);
        // Z_BUF_ERROR is no failure: it comes when the previous pass filled the buffer exactly and
        // nothing was left to do.
        if (result == Z_STREAM_ERROR) {
            ok_ = false;
            return false;
        }
        const auto produced = static_cast<qint64>(out_.size() - zip_.avail_out);
        if (produced > 0) {
            put(QByteArray::fromRawData(reinterpret_cast<const char*>(out_.data()), produced));
        }
    } while (ok_ && (zip_.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END)));
    pending_.clear();
    return ok_;
}

bool PdfStream::flushContent(bool all) {
    if (!ok_) {
        return false;
    }
    if (pending_.size() >= kChunk || (all && !pending_.empty())) {
        // zlib may keep part of this input back, even with all set; only Z_FINISH brings out the
        // rest.
        return deflateOut(Z_NO_FLUSH);
    }
    return true;
}

bool PdfStream::finish(const std::vector<double>& dotRadii) {
    // This also compresses whatever is still pending, so no flushContent() is needed first.
    if (!ok_ || !deflateOut(Z_FINISH)) {
        return false;
    }
    // Taken before the newline ahead of endstream, which is not part of the data.
    const qint64 length = written_ - streamStart_;
    put("\nendstream\nendobj\n");
    object(5);
    put("5 0 obj\n" + QByteArray::number(length) + "\nendobj\n");
    object(6);
    put("6 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding "
        "/WinAnsiEncoding >>\nendobj\n");
    object(7);
    put("7 0 obj\n<< /Title (MORVENTA) /Creator (MORVENTA) >>\nendobj\n");
    object(8);
    QByteArray resources = "8 0 obj\n<< /Font << /F1 6 0 R >>";
    if (!dotRadii.empty()) {
        resources += " /XObject <<";
        for (std::size_t i = 0; i < dotRadii.size(); ++i) {
            // The name's index and the object's number run together: D0 is object 9, D2 object 11.
            resources += " /D" + QByteArray::number(i) + ' ' +
                         QByteArray::number(kObjects + 1 + static_cast<int>(i)) + " 0 R";
        }
        resources += " >>";
    }
    put(resources + " >>\nendobj\n");
    // A disc as four Bezier quarters, filled in the colour in force where it is placed.
    for (std::size_t i = 0; i < dotRadii.size(); ++i) {
        const double r = dotRadii[i];
        // The distance of the control points that bends one cubic into a quarter circle; a radius
        // of 2 gives about 1.105.
        const double k = r * 0.5522847498;
        std::string path;
        const auto put2 = [&path](double x, double y) {
            appendNumber(path, x, 3);
            path += ' ';
            appendNumber(path, y, 3);
            path += ' ';
        };
        put2(r, 0);
        path += "m ";
        put2(r, k);
        put2(k, r);
        put2(0, r);
        path += "c ";
        put2(-k, r);
        put2(-r, k);
        put2(-r, 0);
        path += "c ";
        put2(-r, -k);
        put2(-k, -r);
        put2(0, -r);
        path += "c ";
        put2(k, -r);
        put2(r, -k);
        put2(r, 0);
        path += "c h f";
        const int id = kObjects + 1 + static_cast<int>(i);
        // The forms must be written in the order of their numbers: the vector holds 9 entries
        // before the first, so that one lands at index 9.
        offsets_.push_back(written_);
        // The BBox clips the form; a point more on each side keeps the disc's edge whole.
        put(QByteArray::number(id) + " 0 obj\n<< /Type /XObject /Subtype /Form /BBox [" +
            number(-r - 1) + ' ' + number(-r - 1) + ' ' + number(r + 1) + ' ' + number(r + 1) +
            "] /Length " + QByteArray::number(static_cast<qsizetype>(path.size())) +
            " >>\nstream\n" + QByteArray(path.data(), static_cast<qsizetype>(path.size())) +
            "\nendstream\nendobj\n");
    }
    // With two radii the vector has 11 entries: 10 objects, and a table of 11 with entry 0.
    const int objects = static_cast<int>(offsets_.size()) - 1;
    const qint64 table = written_;
    QByteArray xref = "xref\n0 " + QByteArray::number(objects + 1) + "\n0000000000 65535 f \n";
    for (int i = 1; i <= objects; ++i) {
        // Readers expect entries of exactly 20 bytes, hence the ten padded digits and the space
        // before the newline.
        xref += QByteArray::number(offsets_[static_cast<std::size_t>(i)]).rightJustified(10, '0') +
                " 00000 n \n";
    }
    xref += "trailer\n<< /Size " + QByteArray::number(objects + 1) +
            " /Root 1 0 R /Info 7 0 R >>\nstartxref\n" + QByteArray::number(table) + "\n%%EOF\n";
    // The result also covers the earlier puts, whose own results are not looked at.
    return put(xref);
}

} // namespace figure
