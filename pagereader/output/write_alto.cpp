// write_alto.cpp - ALTO XML (version 4): Page > PrintSpace > TextBlock >
// TextLine > String (a word, WC its confidence 0..1) with SP between words
// and a Glyph per character (GC).
//
// A line set in the other direction than its page (a horizontal heading
// over vertical columns) names its direction, one of the two LayoutTags of
// the header, in TAGREFS.
//
// Positions are in pixels (MeasurementUnit "pixel"): HPOS, VPOS the top
// left corner, WIDTH and HEIGHT the size. Ids number the pages of the
// document from 1 and the elements within each page from 1.
#include <cstdio>

#include "document_writer.h"
#include "page_layout.h"

namespace nokari::page::output {
namespace {

std::string position(const NokariPageBox& b) {
    return " HPOS=\"" + std::to_string(b.left) + "\" VPOS=\"" + std::to_string(b.top) + "\" WIDTH=\"" +
           std::to_string(b.right - b.left) + "\" HEIGHT=\"" + std::to_string(b.bottom - b.top) + "\"";
}

std::string fraction(double confidence) {
    char text[16];
    std::snprintf(text, sizeof text, "%.3f", confidence / 100.0);
    return text;
}

class AltoWriter : public DocumentWriter {
public:
    explicit AltoWriter(Sink sink) : out_(std::move(sink)) {}

    WriteStatus addPage(const NokariPage* page, const NokariImage* image, const PageSource& source) override {
        if (!started_ && !out_.emit(header(source.file))) return WriteStatus::kSinkFailed;
        started_ = true;
        ++pageIndex_;
        const std::string p = std::to_string(pageIndex_);
        const NokariPageBox whole = wholePage(page, image);
        std::string out = "    <Page ID=\"page_" + p + "\" PHYSICAL_IMG_NR=\"" + std::to_string(source.number) +
                          "\" WIDTH=\"" + std::to_string(whole.right) + "\" HEIGHT=\"" + std::to_string(whole.bottom) + "\">\n";
        out += "      <PrintSpace" + position(whole) + ">\n";
        int block = 0;
        int line = 0;
        int word = 0;
        int glyph = 0;
        for (const LayoutBlock& b : page != nullptr ? layoutOf(*page) : std::vector<LayoutBlock>{}) {
            out += "        <TextBlock ID=\"block_" + p + "_" + std::to_string(++block) + "\"" + position(b.box) + ">\n";
            for (const LayoutLine& l : b.lines) {
                const char* tag = l.vertical == (page->vertical != 0) ? ""
                                  : l.vertical                        ? " TAGREFS=\"vertical\""
                                                                      : " TAGREFS=\"horizontal\"";
                out += "          <TextLine ID=\"line_" + p + "_" + std::to_string(++line) + "\"" + position(l.box) +
                       tag + ">\n";
                for (size_t w = 0; w < l.words.size(); ++w) {
                    if (w > 0) {
                        const NokariPageBox& gap = l.spaces[w - 1];
                        out += "            <SP" + position(gap) + "/>\n";
                    }
                    const LayoutWord& lw = l.words[w];
                    out += "            <String ID=\"string_" + p + "_" + std::to_string(++word) + "\"" +
                           position(lw.box) + " CONTENT=\"" + xmlEscaped(lw.text) + "\" WC=\"" +
                           fraction(lw.confidence) + "\">\n";
                    for (const LayoutChar& c : lw.chars) {
                        out += "              <Glyph ID=\"glyph_" + p + "_" + std::to_string(++glyph) + "\"" +
                               position(c.box) + " CONTENT=\"" + xmlEscaped(c.text) + "\" GC=\"" +
                               fraction(c.confidence) + "\"/>\n";
                    }
                    out += "            </String>\n";
                }
                out += "          </TextLine>\n";
            }
            out += "        </TextBlock>\n";
        }
        out += "      </PrintSpace>\n    </Page>\n";
        return out_.emit(out) ? WriteStatus::kOk : WriteStatus::kSinkFailed;
    }

    WriteStatus finish() override {
        if (!started_ && !out_.emit(header(""))) return WriteStatus::kSinkFailed;
        started_ = true;
        return out_.emit("  </Layout>\n</alto>\n") ? WriteStatus::kOk : WriteStatus::kSinkFailed;
    }

private:
    // The first page's file names the source image.
    static std::string header(const std::string& firstFile) {
        std::string out =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<alto xmlns=\"http://www.loc.gov/standards/alto/ns-v4#\"\n"
            "      xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
            "      xsi:schemaLocation=\"http://www.loc.gov/standards/alto/ns-v4# "
            "http://www.loc.gov/alto/v4/alto-4-2.xsd\">\n"
            "  <Description>\n"
            "    <MeasurementUnit>pixel</MeasurementUnit>\n";
        if (!firstFile.empty()) {
            out += "    <sourceImageInformation>\n      <fileName>" + xmlEscaped(firstFile) +
                   "</fileName>\n    </sourceImageInformation>\n";
        }
        out +=
            "    <OCRProcessing ID=\"ocr_processing\">\n"
            "      <ocrProcessingStep>\n"
            "        <processingSoftware>\n"
            "          <softwareName>nokari</softwareName>\n"
            "        </processingSoftware>\n"
            "      </ocrProcessingStep>\n"
            "    </OCRProcessing>\n"
            "  </Description>\n"
            "  <Tags>\n"
            "    <LayoutTag ID=\"horizontal\" LABEL=\"horizontal lines\"/>\n"
            "    <LayoutTag ID=\"vertical\" LABEL=\"vertical columns\"/>\n"
            "  </Tags>\n"
            "  <Layout>\n";
        return out;
    }

    CheckedSink out_;
    bool started_ = false;
    int pageIndex_ = 0;
};

}  // namespace

std::unique_ptr<DocumentWriter> makeAltoWriter(Sink sink) { return std::make_unique<AltoWriter>(std::move(sink)); }

}  // namespace nokari::page::output
