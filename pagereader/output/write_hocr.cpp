// write_hocr.cpp - hOCR: XHTML whose elements carry the layout in their
// class and their boxes and confidences in their title.
//
// ocr_page > ocr_carea (a block) > ocr_par (the block again: paragraphs are
// not told apart) > ocr_line > ocrx_word (x_wconf, 0..100) > ocrx_cinfo
// (one character, x_conf). Boxes are "bbox left top right bottom" in page
// pixels, right and bottom exclusive. Ids number the pages of the document
// from 1 and the elements within each page from 1.
#include <cstdio>

#include "document_writer.h"
#include "page_layout.h"

namespace nokari::page::output {
namespace {

std::string bbox(const NokariPageBox& b) {
    return "bbox " + std::to_string(b.left) + " " + std::to_string(b.top) + " " + std::to_string(b.right) + " " +
           std::to_string(b.bottom);
}

std::string number(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

class HocrWriter : public DocumentWriter {
public:
    explicit HocrWriter(Sink sink) : out_(std::move(sink)) {}

    WriteStatus addPage(const NokariPage* page, const NokariImage* image, const PageSource& source) override {
        if (!started_ && !emit(header())) return WriteStatus::kSinkFailed;
        started_ = true;
        ++pageIndex_;
        const std::string p = std::to_string(pageIndex_);
        const NokariPageBox whole = wholePage(page, image);
        std::string out = "  <div class=\"ocr_page\" id=\"page_" + p + "\" title=\"image &quot;" +
                          xmlEscaped(source.file) + "&quot;; " + bbox(whole) +
                          "; ppageno " + std::to_string(source.number - 1) + "\">\n";
        int block = 0;
        int line = 0;
        int word = 0;
        for (const LayoutBlock& b : page != nullptr ? layoutOf(*page) : std::vector<LayoutBlock>{}) {
            const std::string id = p + "_" + std::to_string(++block);
            out += "   <div class=\"ocr_carea\" id=\"block_" + id + "\" title=\"" + bbox(b.box) + "\">\n";
            out += "    <p class=\"ocr_par\" id=\"par_" + id + "\" lang=\"jpn\" title=\"" + bbox(b.box) + "\">\n";
            for (const LayoutLine& l : b.lines) {
                out += "     <span class=\"ocr_line\" id=\"line_" + p + "_" + std::to_string(++line) + "\" title=\"" +
                       bbox(l.box) + ";" + (l.vertical ? " textangle 90;" : "") + " x_size " +
                       std::to_string(l.vertical ? l.box.right - l.box.left : l.box.bottom - l.box.top) + "\">";
                for (size_t w = 0; w < l.words.size(); ++w) {
                    const LayoutWord& lw = l.words[w];
                    if (w > 0) out += " ";
                    out += "<span class=\"ocrx_word\" id=\"word_" + p + "_" + std::to_string(++word) + "\" title=\"" +
                           bbox(lw.box) + "; x_wconf " + number(lw.confidence, 0) + "\">";
                    for (const LayoutChar& c : lw.chars) {
                        out += "<span class=\"ocrx_cinfo\" title=\"" + bbox(c.box) + "; x_conf " +
                               number(c.confidence, 2) + "\">" + xmlEscaped(c.text) + "</span>";
                    }
                    out += "</span>";
                }
                out += "</span>\n";
            }
            out += "    </p>\n   </div>\n";
        }
        out += "  </div>\n";
        return emit(out) ? WriteStatus::kOk : WriteStatus::kSinkFailed;
    }

    WriteStatus finish() override {
        if (!started_ && !emit(header())) return WriteStatus::kSinkFailed;
        started_ = true;
        return emit(" </body>\n</html>\n") ? WriteStatus::kOk : WriteStatus::kSinkFailed;
    }

private:
    static std::string header() {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\"\n"
               "    \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
               "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"ja\" lang=\"ja\">\n"
               " <head>\n"
               "  <title></title>\n"
               "  <meta http-equiv=\"Content-Type\" content=\"text/html;charset=utf-8\"/>\n"
               "  <meta name=\"ocr-system\" content=\"nokari\"/>\n"
               "  <meta name=\"ocr-capabilities\" content=\"ocr_page ocr_carea ocr_par ocr_line ocrx_word "
               "ocrp_wconf ocrx_cinfo\"/>\n"
               " </head>\n"
               " <body>\n";
    }

    bool emit(const std::string& text) { return out_.emit(text); }

    CheckedSink out_;
    bool started_ = false;
    int pageIndex_ = 0;
};

}  // namespace

std::unique_ptr<DocumentWriter> makeHocrWriter(Sink sink) { return std::make_unique<HocrWriter>(std::move(sink)); }

}  // namespace nokari::page::output
