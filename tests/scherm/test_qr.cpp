// The QR code's SVG: its form (what the page may show as it is) and its
// quiet zone; the code read back is the test scherm_qr (zbarimg).
#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>
#include <string>

#include "scherm/qr.h"

using tervalo::scherm::qr_svg;

TEST(SchermQr, OnePathWithAQuietZoneAndNoScript) {
  const std::string svg = qr_svg("https://moskee.example/moskee/al-fath");
  EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\" ", 0), 0u) << svg;
  EXPECT_NE(svg.find("shape-rendering=\"crispEdges\""), std::string::npos);
  const auto tel = [&](const std::string& s) {
    std::size_t n = 0;
    for (auto p = svg.find(s); p != std::string::npos; p = svg.find(s, p + 1)) ++n;
    return n;
  };
  EXPECT_EQ(tel("<path"), 1u);
  EXPECT_EQ(tel("<"), 4u);  // svg, rect, path, /svg
  EXPECT_EQ(svg.find("script"), std::string::npos);
  EXPECT_EQ(svg.find("on"), std::string::npos);  // no event attribute

  // 37 bytes: version 3 at level M, 29 modules, four of quiet zone on each side
  std::smatch m;
  ASSERT_TRUE(std::regex_search(svg, m, std::regex(R"re(viewBox="0 0 (\d+) (\d+)")re")));
  EXPECT_EQ(m[1], "37");
  EXPECT_EQ(m[2], "37");
  const std::regex zet(R"(M(\d+) (\d+)h(\d+))");
  int gezien = 0;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), zet); it != std::sregex_iterator(); ++it) {
    const int x = std::stoi((*it)[1]), y = std::stoi((*it)[2]), w = std::stoi((*it)[3]);
    EXPECT_GE(x, 4);
    EXPECT_GE(y, 4);
    EXPECT_LE(x + w, 33);
    EXPECT_LE(y + 1, 33);
    ++gezien;
  }
  EXPECT_GT(gezien, 29);  // at least a run a row
}

TEST(SchermQr, RefusesWhatNoCodeHolds) {
  EXPECT_THROW(qr_svg(""), std::invalid_argument);
  EXPECT_THROW(qr_svg(std::string(3000, 'a')), std::invalid_argument);
  EXPECT_NO_THROW(qr_svg(std::string(2000, 'a')));
}
