/*
 * Sets a letter and a story over four pages as compile-time constants: kPage1 to kPage4 are made
 * of hand-broken rows, and kArticle5Pages puts them in reading order. Paragraphs run over the
 * first two page ends, so pages 1 to 3 are best edited as one text, not page by page. In the
 * running text eight spaces open a paragraph and one space starts the rows that follow; the
 * closing lines on page 4 have indents of their own. The _cp437 suffix serves a single row, the
 * group tag on page 4, as the remaining text is plain ASCII.
 */
#pragma once

// Article 5: the editor's piece first written for FLuXuS, a teasing hello to that magazine and
// a comic horror story that stops on a cliffhanger.
#include "content/shared_rows.h"
#include "reader/fragments.h"

namespace nightjar::content {
namespace article5 {

using reader::kEmptyRow;
using reader::plainRow;
using reader::operator""_cp437;

// Each page is written one screen row per source line, so the text can be proofread as it will
// look on screen.
// clang-format off
constexpr auto kPage1 = reader::rows(
    kEmptyRow,
    reader::kHeaderBlock<"fluxus `application`", "copperlynxE">,
    kEmptyRow,
    // hello to the FLuXuS readers
    plainRow("        well hello there, all ya FLuXuS readers out there in emag land! and"),
    plainRow(" this is my very first time writing for you dudes, so please be gentle, ok? i"),
    plainRow(" have been reading FLuXuS for years now, and i gotta say that it has not"),
    plainRow(" changed one bit since issue number one.. same old colours, same menus, same"),
    plainRow(" jokes about the editor's cat. and hey, that's what we all love about it,"),
    plainRow(" right? another cool thing: you guys will print just about anything that"),
    plainRow(" your writers hand in. bad spelling, half-finished rants, old recipes for"),
    plainRow(" toast, it all goes in! this is good news for me, because it means that"),
    plainRow(" even this steaming heap of junk has a chance.. so thanx in advance for not"),
    plainRow(" reading it too closely. and please leave all my typos alone."),
    // the story is announced
    plainRow("        anyway, enuff sucking up. what follows is a small horror story of"),
    plainRow(" mine, about two brave kids who give a certain orange dinosaur a beating he"),
    plainRow(" has had coming for a loong, long time. so dim the lights, grab some more"),
    plainRow(" popcorn, and here we go.."),
    kEmptyRow,
    // the story opens; this paragraph goes on over the page
    plainRow("        night had fallen on the sleepy little town of elmsdale, and tucked"));

// The first text row finishes the sentence begun in the last row of page 1, hence its one-space
// margin where a new paragraph would have eight. The page comes to 22 rows, two blank and 20 of
// text. Its last row is 77 columns wide, so three more characters fill it; beyond that, words have
// to be moved down by hand, and the paragraph they belong to ends only on page 3.
constexpr auto kPage2 = reader::rows(
    kEmptyRow,
    plainRow(" up in bed, little timmy and his big sister jessie were fast asleep, dreaming"),
    plainRow(" of snow days and candy. outside, the wind howled and the rain was pouring"),
    plainRow(" down. but then, a few blocks away, a big, fat bolt of lightning ripped"),
    plainRow(" through the sky and hit the roof of a creepy old house up on the hill. and"),
    plainRow(" down in the cellar a monster was brought to life by the blast. well, sort"),
    plainRow(" of.."),
    kEmptyRow,
    // the laboratory
    plainRow("        this house belonged to dr. krankenstein, a mad genius who had"),
    plainRow(" spent twenty long years stitching together the perfect monster. on his"),
    plainRow(" slab lay a big, orange, scaly beast with long claws and teeth sharp as steak"),
    plainRow(" knives. its eyes opened. it sat up. it looked at the doctor and said `hug?`"),
    plainRow(" before he could say no, it gave him a big, rib-cracking, deadly one."),
    // the mirror; this paragraph goes on over the page
    plainRow("        then the monster shuffled over to a dusty mirror and took a long"),
    plainRow(" hard look at itself. it was not pleased. `too scary..` it grumbled. `nobody"),
    plainRow(" will ever hug a face like this.` so it grabbed the dead doctor's tray of"),
    plainRow(" shiny surgical tools and got to work. snip went the scissors and off came"),
    plainRow(" the horns. a few stitches here, a little tuck there, and the big snout"),
    plainRow(" became a round, goofy smile. the claws got all filed down into chubby little"),
    plainRow(" fingers, the scales got sanded smooth, and the evil glowing red eyes were"),
    plainRow(" painted over with two big, friendly googly ones. finally it stuck a little"),
    plainRow(" bright green spot on its tummy and stepped back. it blinked into the mirror."));

// Two rows complete the mirror paragraph before the blank row. Counting the blank at the end, the
// page comes to 22 rows like page 2. The last sentence is left unfinished on purpose: page 4 opens
// by blaming the deadline for it, so the two dots are the end of the story and not a sign that a
// row is missing. Spoken lines stand between backquotes throughout, and those are part of the
// text.
constexpr auto kPage3 = reader::rows(
    kEmptyRow,
    plainRow(" the mirror blinked back. `perfect,` it giggled, in a sugary, sweet sing-song"),
    plainRow(" voice. then it skipped out the front door and into the night."),
    kEmptyRow,
    // the morning after
    plainRow("        the next morning, timmy and jessie awoke in their parents' bed,"),
    plainRow(" where they had crawled in the middle of the night, scared of all the"),
    plainRow(" thunder. dad was still snoring like a chainsaw and mom pulled the pillow up"),
    plainRow(" over her head and mumbled `go and make yourselves some breakfast, kids,"),
    plainRow(" there's some cereal in the cupboard.` so the two of them padded down to"),
    plainRow(" the kitchen in their pyjamas, yawning, to rustle up some cereal."),
    // the snowman, where the story breaks off
    plainRow("        after two bowls each of frosty sugar bombs, they ran to the window."),
    plainRow(" the storm had turned to snow overnight, and the whole town was buried!"),
    plainRow(" `sledding!!!` they yelled, and pulled on boots, snowpants, two sweaters,"),
    plainRow(" mittens and scarves, until they looked like two little marshmallows."),
    plainRow(" then they dragged the old wooden sled out of the garage. in their front yard"),
    plainRow(" there stood a huge snowman that neither of them remembered building. timmy"),
    plainRow(" poked it with a stick. the snowman shuddered. then, with a big WHUMP, it"),
    plainRow(" exploded in a shower of slush, and there, big as life and twice as orange,"),
    plainRow(" stood the dinosaur. it spread its arms wide and grinned from ear to ear."),
    plainRow(" `hiya, kids!` it sang in its sugary sweet voice. `who wants a huggy-wug?`"),
    plainRow(" jessie looked at timmy. timmy raised the sled. then.."),
    kEmptyRow);

// The row after the address goes back to the one-space margin because it carries on the same
// paragraph. The sign-off is typed out here, not taken from kEditorSignature, so a change to the
// shared signature does not reach this article. The group tag is wrapped in spokenAs: the screen
// shows brackets and a bar, 27 columns with the indent, while a screen reader gets the two names
// with a comma between them. The spoken form is a separate literal and has to be changed along
// with the tag.
constexpr auto kPage4 = reader::rows(
    kEmptyRow,
    // the closing; the address stands on a row of its own
    plainRow("        so, what did you guys think? scary, huh? well, that's all i had time"),
    plainRow(" to type before the deadline, so the story stops right there! if ya liked it,"),
    plainRow(" let me know and i will finish it another time (will the two kids get their"),
    plainRow(" revenge?). call the howling void bbs at 555-0187 or email me:"),
    plainRow("        copperlynxe.zap.96@example.com"),
    plainRow(" mail sent to that address gets answered a whole lot faster than any messages"),
    plainRow(" left on the bbs. i only log on weekly."),
    kEmptyRow,
    plainRow(" greetings: quasar (where's your article, dude?), the GRiT crew,"),
    plainRow("         the FLuXuS gang and sysop grue (howling void bbs)"),
    kEmptyRow,
    plainRow(" later.."),
    plainRow("                copperlynxE"),
    reader::spokenAs(plainRow("                [GRiT│zAP!]"_cp437), "GRiT, zAP!"),
    kEmptyRow,
    reader::parenNote("this text originally submitted for FLuXuS emag"));

// clang-format on

}  // namespace article5

// The article's pages, first to last.
inline constexpr auto kArticle5Pages =
    reader::pages(article5::kPage1, article5::kPage2, article5::kPage3, article5::kPage4);

}  // namespace nightjar::content
