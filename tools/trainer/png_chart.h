// png_chart.h - a small grouped bar chart written as PNG (libpng), labels
// drawn with FreeType from an allowed font.
#ifndef NOKARI_TRAINER_PNG_CHART_H
#define NOKARI_TRAINER_PNG_CHART_H

#include <string>
#include <vector>

namespace nokari::trainer {

struct ChartGroup {
    std::string label;
    std::vector<double> values;  // one per series, in percent
};

// Draws the groups left to right, one bar per series, the y axis from
// `yMin` to 100 %. Throws std::runtime_error when the file cannot be written.
void writeBarChart(const std::string& path, const std::string& title, const std::vector<std::string>& series,
                   const std::vector<ChartGroup>& groups, double yMin, const std::string& fontPath);

}  // namespace nokari::trainer

#endif
