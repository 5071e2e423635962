/*
 * Shares texts and ready-made rows among the content files. Each inline array is one object across
 * the whole program, so the views made from it point at the same characters everywhere.
 */
#pragma once

#include <array>
#include <string_view>

#include "reader/fragments.h"

// Rows that several articles show, each text stored once (in a named array, see textOf).
namespace nightjar::content {

namespace stored {
inline constexpr char kSingleSpace[] = " ";
inline constexpr char kEditor[] = "copperlynxE";
inline constexpr char kEditorSignature1[] = "                        -NiGHTJaR Editor in Chief,";
inline constexpr char kEditorSignature2[] = "                         copperlynxE";
}  // namespace stored

// textOf drops the closing zero: the array holds 2 chars, the view 1.
inline constexpr std::string_view kSingleSpace = reader::textOf(stored::kSingleSpace);
inline constexpr reader::Row kSingleSpaceRow = reader::plainRow(kSingleSpace);

inline constexpr std::string_view kEditor = reader::textOf(stored::kEditor);

inline constexpr std::string_view kEditorSignature1 = reader::textOf(stored::kEditorSignature1);
inline constexpr std::string_view kEditorSignature2 = reader::textOf(stored::kEditorSignature2);
// An array, so reader::rows takes it as one item and adds two rows to the page.
inline constexpr std::array<reader::Row, 2> kEditorSignature = {
    reader::plainRow(kEditorSignature1), reader::plainRow(kEditorSignature2)};

}  // namespace nightjar::content
