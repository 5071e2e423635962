#pragma once

#include "reader/article.h"

namespace nightjar::content {

extern const reader::Article kArticle1;
extern const reader::Article kArticle2;
extern const reader::Article kArticle3;
extern const reader::Article kArticle4;
extern const reader::Article kArticle5;
extern const reader::Article kArticle6;

}  // namespace nightjar::content
