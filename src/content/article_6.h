/*
 * Builds the last article of the issue as three arrays of rows and joins them, in reading order,
 * into kArticle6Pages. reader::pages stops the build if an array has more than 22 rows, but
 * nothing there measures a row's width, so whoever edits the prose must keep it within 80 columns.
 * Text with block or line characters goes through _cp437, which stores one byte per character: the
 * spaced-out name on the last page takes 22 bytes in UTF-8 and 12 once converted. The header's
 * title and author are written apart from the menu's, so changing one leaves the other as it was.
 */
#pragma once

// wombat's rant about three days on a games publisher's support line, first run in his own
// magazine. Four rows of prose fill all 80 columns: the screen's deferred wrap keeps each on one
// screen row, so the pages still end on row 22.
#include "content/shared_rows.h"
#include "reader/fragments.h"

namespace nightjar::content {
namespace article6 {

using reader::kEmptyRow;
using reader::plainRow;
using reader::operator""_cp437;

// This page is full: an empty row, four header rows, another empty row and 16 rows of prose make 1
// + 4 + 1 + 16 = 22, so a new row here must push one on to kPage2. The header block sizes its
// frame from the title's bytes, which match its columns while the title is plain ASCII. Here the
// title has 19 characters, so its row is 8 + 19 = 27 columns wide and the frame is 2 + (19 + 5) +
// 1 = 27. Nothing rewraps the prose, and its last sentence runs on into the next page.
constexpr auto kPage1 = reader::rows(
    kEmptyRow, reader::kHeaderBlock<"first `impressions`", "wombat">, kEmptyRow,
    plainRow("         hey fellow e-mag readers, wombat here again, fresh out of the holidays,"),
    plainRow(" and this time i'm not gonna be nice. i'm fed up, folks."),
    plainRow("         here's the deal. the day after christmas i took my gift money down to"),
    plainRow(" the mall and grabbed `thunderkeep ii: the iron crown` by megalith softworks,"),
    plainRow(" a game i'd been drooling over ever since the demo came out in the fall. got it"),
    plainRow(" home, installed all eleven disks, typed `tk2`, and... the mouse did nothing."),
    plainRow(" nada. the pointer just sat in the middle of the screen like a dead bug. no"),
    plainRow(" clicks, no moving, zip. and this is a game you play with the mouse, people. so"),
    plainRow(" i did what any sane person does and dug out the manual. the troubleshooting"),
    plainRow(" part was half a page long and said `make sure your mouse driver is loaded`."),
    plainRow(" gee, thanx. but the manual had FOUR entire pages telling me to join the"),
    plainRow(" megalith forums on three different commercial online services, with sign-up"),
    plainRow(" offers, free hours, screenshots of the forums and a great big smiling photo"),
    plainRow(" of their online guy. and what about the number of megalith's own support line?"),
    plainRow(" on the very last page, in really tiny print under the warranty stuff. honestly!"),
    plainRow(" okay, fine. it was ten at night, but the manual said `24 hour support line`, so"));

// An empty row and 21 rows of prose fill this page too, so a row pushed over from kPage1 moves the
// last one on to kPage3, which holds 21 rows and can take just one more. The rows of prose carry
// no colour of their own and appear in the one in force. Each row ends its own line, so the empty
// one at the top is what starts the text on screen row 2. The first and last rows of prose are
// parts of sentences shared with the neighbouring pages, so check both joins after an edit.
constexpr auto kPage2 = reader::rows(
    kEmptyRow,
    plainRow(" i dialed. a recorded voice told me the number had changed and gave me a new one"),
    plainRow(" with a whole different area code. so i dialed that one, and a real live person"),
    plainRow(" picked up! only she was not from megalith, she was from an answering service."),
    plainRow(" she was nice enough about it. she said there were no technicians in right now,"),
    plainRow(" and that the first one would come in at 8 am tomorrow morning, pacific time."),
    plainRow(" that's 11 am where i live, folks. so much for the `24 hour support line`. so i"),
    plainRow(" went to bed. grrr."),
    plainRow("         the next morning i sat by the phone until 11 on the dot, and dialed."),
    plainRow(" busy. i dialed again. busy. i hit redial every five minutes, right through"),
    plainRow(" lunch and on into the afternoon, and every single time i got that same beep"),
    plainRow(" beep beep. once, it even rang twice before it went busy, which was just plain"),
    plainRow(" mean. my mom wanted the phone, my sister wanted the phone, my modem time came"),
    plainRow(" and went, and my finger got a blister from that stupid redial button. i tried"),
    plainRow(" calling at odd minutes, like 2:17 and 3:43, figuring everybody else calls on"),
    plainRow(" the hour. busy. i tried the old number again, just in case. same recording. so"),
    plainRow(" i tried the answering service again, and that same nice lady told me the techs"),
    plainRow(" were in today, but all their lines were busy and she could not put me through."),
    plainRow(" by dinner i had made forty-one calls and had talked to exactly nobody who knew"),
    plainRow(" what a mouse was. the game sat there the whole day with its dead bug pointer,"),
    plainRow(" mocking me from the monitor. then at eight their time, 11 pm on my side, they"),
    plainRow(" closed up shop and went home, so i gave up too, and i went to sleep with that"));

// The two spaces after `it rocks.` are how the text was typed; they stay.
constexpr auto kPage3 = reader::rows(
    kEmptyRow, plainRow(" busy signal still beeping inside my head."),
    plainRow("         on the third day, on about try number sixty, it rang and a technician"),
    plainRow(" named gary actually answered! he listened for ten seconds, snickered, and"),
    plainRow(" told me to run setup again and pick `generic serial mouse` over `auto-detect`."),
    plainRow(" two minutes later, it worked. and it rocks.  "),
    plainRow("         now here's what really bugs me. megalith softworks isn't two guys in a"),
    plainRow(" garage, folks. they belong to omnivast entertainment, one of the biggest games"),
    plainRow(" companies around, and they must have sold a zillion games at christmas. they"),
    plainRow(" can afford a lot more than two phone lines and one gary, and could print the"),
    plainRow(" real number on the first page of the manual instead of the last. three days!"),
    plainRow(" for one dumb setting in the setup program! so here's my plan, and the rest of"),
    plainRow(" the krv crew is in on it: we want YOUR tech support horror tales,"),
    plainRow(" the worse the better. send them in and we will print the best ones in the next"),
    plainRow(" issue of krv. so write them up and mail them to the mag or to me. addresses:"),
    plainRow(" krv@example.com for the mag, or wombat@example.org for me personally."),
    kSingleSpaceRow, reader::spokenAs(plainRow(" w■o■m■b■a■t"_cp437), "wombat"),
    reader::spokenAs(plainRow("   ├k─r─v┤"_cp437), "krv"), kEmptyRow,
    reader::parenNote("this text originally submitted for KRV emag"));

}  // namespace article6

// The article's pages, first to last.
inline constexpr auto kArticle6Pages =
    reader::pages(article6::kPage1, article6::kPage2, article6::kPage3);

}  // namespace nightjar::content
