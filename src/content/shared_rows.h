#pragma once

#include <array>
#include <string_view>

#include "reader/fragments.h"

// Rows that several articles show, written once here. (The page store keeps each distinct text
// once however often it is shown.)
namespace nightjar::content {

inline constexpr std::string_view kSingleSpace = " ";
inline constexpr reader::Row kSingleSpaceRow = reader::plainRow(kSingleSpace);

inline constexpr std::string_view kEditor = "copperlynxE";

inline constexpr std::string_view kEditorSignature1 =
    "                        -NiGHTJaR Editor in Chief,";
inline constexpr std::string_view kEditorSignature2 = "                         copperlynxE";
inline constexpr std::array<reader::Row, 2> kEditorSignature = {
    reader::plainRow(kEditorSignature1), reader::plainRow(kEditorSignature2)};

}  // namespace nightjar::content
