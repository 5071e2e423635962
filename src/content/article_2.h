/*
 * Builds a four-page mock chat log at compile time. Each plainRow is one screen row, reader::rows
 * joins text and blank rows into a page, and reader::pages puts the pages in argument order as
 * kArticle2Pages. Line breaks are typed by hand, so a changed sentence has to be broken again
 * across its rows. Both tags take five columns, which puts the text of a turn at column 6 on its
 * first row and on the rows that continue it. A turn ends with its page; none runs over to the
 * next.
 */
#pragma once

// The editor interviews himself, IRC style: every turn, question or answer alike, opens with
// his " cl> " tag and goes on with "   + " rows, as a chat log pasted into the mag would.
#include "content/shared_rows.h"
#include "reader/fragments.h"

namespace nightjar::content {
namespace article2 {

using reader::kEmptyRow;
using reader::kHeaderBlock;
using reader::parenNote;
using reader::plainRow;

// One screen row per source line, so the pages read here as they do on screen.
// clang-format off
constexpr auto kPage1 = reader::rows(
    kEmptyRow,
    kHeaderBlock<"interview with cl", "copperlynxE">,
    kEmptyRow,
    plainRow("        nobody out there wanted to interview me, so i'm doing it myself: i"),
    plainRow(" ask the questions, i give the answers, and i still get a few wrong. ;-)"),
    kEmptyRow,
    plainRow(" cl> so, what is this?"),
    kEmptyRow,
    plainRow(" cl> nightjar, an e-mag. duh..."),
    kEmptyRow,
    plainRow(" cl> and what's nightjar all about?"),
    kEmptyRow,
    plainRow(" cl> hacking, phreaking, a bit of anarchy and a lot of dumb humor."),
    kEmptyRow,
    plainRow(" cl> kewl. and how often is it gonna come out? once a month?"),
    kEmptyRow,
    plainRow(" cl> whenever there's enuff stuff for the next issue."),
    kEmptyRow,
    plainRow(" cl> fair enough. now tell me, how did you first get into this scene?"));

// Answers the question that closes page 1. The tag does not tell who is talking: the two tagged
// blocks about the art scene follow each other directly because both belong to one answer, and the
// two one-row turns after the blank row are both the interviewer's. The page comes to 22 of the
// screen's 24 text rows. Formatting is still switched off here; with it on, short entries such as
// kEmptyRow would share source lines, as they do in article 1.
constexpr auto kPage2 = reader::rows(
    kEmptyRow,
    plainRow(" cl> it all started back in '93, when a friend gave me a disk full of"),
    plainRow("   + ansi art and ascii logos. i spent weeks trying to draw my own,"),
    plainRow("   + then i joined a little art group as a logo dude."),
    plainRow(" cl> the art packs always came with text files from other groups, and i"),
    plainRow("   + read every one of them: e-zines about hacking, phreaking, scanning"),
    plainRow("   + for carriers, the lot. after a while i was reading more text than i"),
    plainRow("   + was drawing, so i started to write a few files of my own. next, i"),
    plainRow("   + set up a little hacking board on my old 386 with a 2400 baud modem,"),
    plainRow("   + so i could trade files with the people whose texts i liked. at first"),
    plainRow("   + it was only up at nite, because it shared the one phone line with my"),
    plainRow("   + folks, and it dropped carrier each time my mom picked up the phone."),
    plainRow("   + a year later i got a line of my own, a 14.4 and a huge hard drive,"),
    plainRow("   + and that's the board i still run today."),
    kEmptyRow,
    plainRow(" cl> i see. sounds like lots of late nights and lots of cold coffee, dude."),
    plainRow(" cl> next question: so who is copperlynxE, when he's at home?"),
    kEmptyRow,
    plainRow(" cl> just a guy of 17 with too much free time, a phone bill that makes his"),
    plainRow("   + mom weep and a fridge full of cold pizza. i go to school by day, and"),
    plainRow("   + all night i sit in front of my monitor until the birds start singing,"),
    plainRow("   + which is why i look like a zombie in math."));

// Again 22 rows, 16 of text and 6 blank. A blank row takes as much of the screen as a line of
// text, so an answer that grows by a row can be balanced by taking out a spacer. The second answer
// about bands also carries the last question in the same turn, which is why no tag stands before
// that question.
constexpr auto kPage3 = reader::rows(
    kEmptyRow,
    plainRow(" cl> uhm... hold on, i had a list of questions here somewhere. let me see"),
    plainRow("   + ... nope, lost it. so, um, what now?"),
    kEmptyRow,
    plainRow(" cl> *shrugs* :-/"),
    kEmptyRow,
    plainRow(" cl> let's talk music then. which bands do you like?"),
    kEmptyRow,
    plainRow(" cl> mostly loud stuff. the Rusty Modems are my fave, i've worn out two of"),
    plainRow("   + their tapes by now. i'm also a fan of Null Sector, Carrier Lost and the"),
    plainRow("   + Baud Boys, and when i code late at night i play some spacey techno"),
    plainRow("   + by Blue Static. :)"),
    kEmptyRow,
    plainRow(" cl> oh, and Dial Tone Riot, of course. saw them live last summer and my"),
    plainRow("   + ears are still ringing. ok, we're almost out of room, so here's"),
    plainRow("   + the last question: any greetz you wanna send out?"),
    kEmptyRow,
    plainRow(" cl> sure! greetz go out to steelmagnet, wombat and quasar, to everybody"),
    plainRow("   + in zAP! and GRiT, and a huge thanx to all who helped me put this"),
    plainRow("   + issue together. and don't forget to call my board, `the Roost`, at"),
    plainRow("   + 555-0142, up 24 hours a day at 14.4k, with tons of h/p files,"),
    plainRow("   + new e-zines and a message base full of lamers. :-)"));

constexpr auto kPage4 = reader::rows(
    kEmptyRow,
    plainRow(" cl> well, that is all the time we have. thanx for dropping by, it was a"),
    plainRow("   + real treat, mr. cl."),
    kEmptyRow,
    plainRow(" cl> np. c-ya!"),
    kEmptyRow,
    plainRow("        so there you have it, kids. now go off and read the rest of the"),
    plainRow(" mag, or like Sergeant Waffles says at the end of every saturday morning"),
    plainRow(" cartoon: `syrup's up, meatballs, now scram!` and yes, i do mean you. :P"),
    kEmptyRow,
    kEditorSignature,
    kEmptyRow,
    parenNote("artificial IRC interview by mockCHAT(tm)"));

// clang-format on

}  // namespace article2

// The article's pages, first to last.
inline constexpr auto kArticle2Pages =
    reader::pages(article2::kPage1, article2::kPage2, article2::kPage3, article2::kPage4);

}  // namespace nightjar::content
