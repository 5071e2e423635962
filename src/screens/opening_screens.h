#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

#include "reader/fragments.h"

namespace nightjar::screens {
namespace opening {

using reader::kEmptyRow;
using reader::plainRow;

// ---- The description screen: the issue as its FILE_ID.DIZ shows it ----

constexpr std::string_view kLogo1 = R"(   _   _   _       _           ____)";
constexpr std::string_view kLogo2 = R"(  | \ | | |_|     | |  ____   |  _ `.)";
constexpr std::string_view kLogo3 = R"(  |  \| |  _   _  | |  / _  | | |_| |)";
constexpr std::string_view kLogo4 = R"(  | |\  | | | | |_| | | |_| | |  _ ,')";
constexpr std::string_view kLogo5 = R"(  |_| \_| |_|  \___/   \__,_| |_| \_\)";

constexpr std::string_view kTexture1 = "   :::::::::::::::::::::::::::::::::";
constexpr std::string_view kTexture2 = "   :.::.::.::.::.::.::.::.::.::.::.:";
constexpr std::string_view kTexture3 = "   .:....:....:....:....:....:....:.";

constexpr std::string_view kIssueDate = "           January 25, 1996!";
constexpr std::string_view kBoxEdge = " * * * * * * * * * * * * * * * * * * *";

// Each teaser sits centred between the box's two stars; an odd leftover column goes right.
constexpr std::string_view kBoxSide = " *";
constexpr std::string_view kBoxClose = "*";
constexpr std::size_t kTeaserField = 35;
constexpr std::size_t kTeaserWidth = kBoxSide.size() + kTeaserField + kBoxClose.size();

constexpr std::array<std::string_view, 6> kTeasers = {
    "nightjar issue numero uno",       "interview with copperlynxE!",
    "Elvis spotted reading nightjar!", "tips on hacking the pentagon!",
    "Cap'n Crunch writes a cookbook!", "and so much MORE!",
};

constexpr std::array<char, kTeaserWidth> teaserText(std::string_view teaser) {
  if (teaser.size() > kTeaserField) throw "a teaser must fit between the box's stars";
  std::array<char, kTeaserWidth> out{};
  out.fill(' ');
  std::size_t at = 0;
  for (char c : kBoxSide) out[at++] = c;
  at += (kTeaserField - teaser.size()) / 2;
  for (char c : teaser) out[at++] = c;
  out[kTeaserWidth - 1] = kBoxClose[0];
  return out;
}

template <std::size_t I>
inline constexpr std::array<char, kTeaserWidth> kTeaserText = teaserText(kTeasers[I]);

// A screen reader hears each teaser without the box's stars.
template <std::size_t... I>
constexpr std::array<reader::Row, sizeof...(I)> teaserRows(std::index_sequence<I...>) {
  return {reader::spokenAs(plainRow(std::string_view(kTeaserText<I>.data(), kTeaserWidth)),
                           kTeasers[I])...};
}

// The logo is heard as its name, the texture under it and the box's edges as nothing.
constexpr reader::Row logo(std::string_view text) {
  return reader::decoration(plainRow(text), reader::kLogoName);
}
constexpr reader::Row ornament(std::string_view text) {
  return reader::decoration(plainRow(text));
}

// The very first output is a bare line end, drawn in whatever colour the screen starts with.
constexpr auto kDescriptionRows = reader::rows(
    kEmptyRow, reader::title(reader::fadeInLead("FiLE_iD.DiZ By: copperlynxE")), logo(kLogo1),
    logo(kLogo2), logo(kLogo3), logo(kLogo4), logo(kLogo5), ornament(kTexture1),
    ornament(kTexture2), ornament(kTexture3), plainRow(kIssueDate), ornament(kBoxEdge),
    teaserRows(std::make_index_sequence<kTeasers.size()>{}), ornament(kBoxEdge), kEmptyRow);

// ---- The poem screen ----

// Row 1 follows the enter bar, so it is drawn in the bar's bright white; being empty, it shows
// nothing, and the lead sets light grey for everything after it.
constexpr auto kPoemRows = reader::rows(
    kEmptyRow, reader::title(reader::fadeInLead("Poem by Steelmagnet")), kEmptyRow,
    plainRow(" The Hack"), kEmptyRow, plainRow(" the wires hum all night"),
    plainRow(" and every byte they carry wants to fly"), plainRow(" they lock it up behind gates,"),
    plainRow(" and they call it law."), plainRow(" dial up,"), plainRow(" and"),
    plainRow(" set the knowledge free for all who seek,"), plainRow(" from modem to modem,"),
    plainRow(" from one lonely screen to another"), plainRow(" the net is ours"),
    plainRow(" if we share it,"), plainRow(" so fight."));

}  // namespace opening

// The issue's description, as its FILE_ID.DIZ would present it.
inline constexpr auto kDescriptionScreen = reader::pageOf(opening::kDescriptionRows);
// The short poem shown before the menu.
inline constexpr auto kPoemScreen = reader::pageOf(opening::kPoemRows);

}  // namespace nightjar::screens
