#pragma once

#include <QByteArray>
#include <QIODevice>

#include <zlib.h>

#include <string>
#include <vector>

namespace figure {

// A minimal one-page PDF written as it goes: its content stream deflated a chunk at a time, its
// length and cross-reference table at the end, so no part of a large figure is held whole.
class PdfStream {
public:
    explicit PdfStream(QIODevice& device);
    ~PdfStream();
    PdfStream(const PdfStream&) = delete;
    PdfStream& operator=(const PdfStream&) = delete;

    // The header and the page, of width x height points, up to the start of its content.
    bool begin(double width, double height);
    // Content operators, deflated as they come.
    std::string& content() { return pending_; }
    bool flushContent(bool all = false);
    // The content's end, the resources (the font and, for each dot diameter used, a form that
    // fills a disc of the radius given in points about its origin), the info and the
    // cross-reference table.
    bool finish(const std::vector<double>& dotRadii = {});

private:
    bool put(const QByteArray& bytes);
    bool deflateOut(int flush);
    void object(int number) { offsets_[static_cast<std::size_t>(number)] = written_; }

    QIODevice& device_;
    z_stream zip_{};
    bool zipOpen_ = false;
    bool ok_ = true;
    qint64 written_ = 0;
    qint64 streamStart_ = 0;
    std::vector<qint64> offsets_;
    std::string pending_;
    std::vector<unsigned char> out_;
};

} // namespace figure
