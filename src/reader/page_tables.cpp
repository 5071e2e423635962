/*
 * Turns table entries back into the rows, pages and articles that get drawn. An article holds a
 * Listing of pages and a page a Listing of rows, each just a range of indexes, so a Row is built
 * only when its Listing is read. Texts are views into the store's characters and Listings point at
 * the tables, so both must outlive whatever is returned here.
 */
#include "reader/page_tables.h"

#include "reader/article.h"
#include "reader/page.h"

namespace nightjar::reader {

Row Row::at(const PageTables& tables, std::size_t index) {
  const StoredRow& stored = tables.rows[index];
  Row row;
  row.count = stored.runCount;
  for (std::size_t i = 0; i < row.count; ++i) {
    // Runs of all rows share one table: firstRun 10 with runCount 3 reads entries 10 to 12.
    const StoredRun& run = tables.runs[stored.firstRun + i];
    row.runs[i].colour = run.colour == kNoColour ? std::nullopt : std::optional<Colour>(run.colour);
    row.runs[i].text = tables.text(run.text);
    row.runs[i].lineEnd = run.lineEnd;
  }
  row.speech = {stored.speechKind, tables.text(stored.speech), stored.heading};
  return row;
}

Page Page::at(const PageTables& tables, std::size_t index) {
  const StoredPage& stored = tables.pages[index];
  return Page{Listing<Row>(tables, stored.firstRow, stored.rowCount)};
}

Listing<Page> pagesOf(const PageTables& tables) {
  return Listing<Page>(tables, 0, tables.pages.size());
}

Article Article::at(const PageTables& tables, std::size_t index) {
  const StoredArticle& stored = tables.articles[index];
  return Article{tables.text(stored.key), tables.text(stored.menuTitle), tables.text(stored.author),
                 Listing<Page>(tables, stored.firstPage, stored.pageCount)};
}

Listing<Article> articlesOf(const PageTables& tables) {
  return Listing<Article>(tables, 0, tables.articles.size());
}

}  // namespace nightjar::reader
