/*
 * Turns fixture XML into grids the caller owns, either a whole file's grids keyed by id or one
 * grid from markup written in the test.
 */
#pragma once
// Loading the walk grids of a fixture room file.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <map>
#include <memory>
#include <string>

#include "player/geom/grid.h"

namespace geomtest {

inline std::map<std::string, std::unique_ptr<vintrel::geom::Grid>> loadGrids(const std::string& file) {
  std::map<std::string, std::unique_ptr<vintrel::geom::Grid>> grids;
  pugi::xml_document doc;
  const std::string path = std::string(VINTREL_FIXTURES) + "/geom/" + file;
  // EXPECT and not ASSERT, because ASSERT returns without a value; a failed load is reported and
  // the function still returns a map.
  EXPECT_TRUE(doc.load_file(path.c_str())) << path;
  for (pugi::xml_node grid : doc.document_element().child("grids").children("grid"))
    grids[grid.attribute("id").value()] = vintrel::geom::Grid::parseXML(grid);
  return grids;
}

inline std::unique_ptr<vintrel::geom::Grid> parseGrid(const std::string& text) {
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_string(text.c_str()));
  return vintrel::geom::Grid::parseXML(doc.document_element());
}

}  // namespace geomtest
