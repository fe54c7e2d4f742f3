// Child program of the shape and raster oracles. Reads cases from standard input, one per
// line, and prints one result line per case:
//   decompose: "n x0 y0 ... " -> the pieces as "x y x y ... | x y ... |"
//   line:      "x0 y0 x1 y1"  -> the points drawLine emits, "x y x y ..."
//   scanlines: "n x0 y0 ..."  -> the spans of scanlines(list), "row first last ..."
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "acc_image2d_raster.h"
#include "acc_shape.h"

namespace {

tqacc::CShape ShapeFrom(std::istringstream& in) {
  uint64_t n = 0;
  in >> n;
  std::vector<tqmath::Vec<uint64_t, 2>> outline(n);
  for (auto& v : outline) in >> v.m_v[0] >> v.m_v[1];
  tqacc::CShape shape;
  shape.setGeometryImage2D(outline, 129);
  return shape;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 1;
  const std::string mode = argv[1];
  std::string line;
  std::string out;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    if (mode == "decompose") {
      for (const auto& piece : ShapeFrom(in).decompose()) {
        std::vector<tqmath::Vec<uint64_t, 2>> pixels;
        piece.geometryImage2D(pixels);
        for (const auto& v : pixels) out += std::to_string(v.m_v[0]) + " " + std::to_string(v.m_v[1]) + " ";
        out += "| ";
      }
    } else if (mode == "line") {
      int x0, y0, x1, y1;
      in >> x0 >> y0 >> x1 >> y1;
      std::vector<tqmath::Vec<float, 2>> points;
      tqacc::CImage2DRaster raster;
      raster.setDestinationVector(points);
      raster.drawLine(x0, y0, x1, y1);
      for (const auto& p : points) out += std::to_string(int(p.m_v[0])) + " " + std::to_string(int(p.m_v[1])) + " ";
    } else if (mode == "scanlines") {
      std::vector<tqacc::SLine> spans;
      ShapeFrom(in).scanlines(spans, 0);
      for (const auto& s : spans)
        out += std::to_string(s.szRow) + " " + std::to_string(s.szFirstColumn) + " " + std::to_string(s.szLastColumn) + " ";
    } else {
      return 1;
    }
    out += "\n";
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
