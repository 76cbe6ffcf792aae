// The matrix printer: titled, labelled real and integer matrices on the
// console, laid out in column blocks that fit the page.
//
// Labels are lists of texts; a label is compared with the keywords "NONE"
// and "NUMBER" regardless of case. COLLAB[0] heads the row-label area and
// COLLAB[j] heads column j. CWORK receives the automatic format (10
// characters) of each column of the current block.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace coxpct {

using Labels = std::vector<std::string>;

void WRRRN(std::string_view title, int nra, int nca, const float* a, int lda,
           int itring);
void WRIRN(std::string_view title, int nrmat, int ncmat, const int* mat,
           int ldmat, int itring);
void W2RRL(std::string_view title, int nra, int nca, const float* a, int lda,
           int itring, std::string_view fmt, const Labels& rowlab,
           const Labels& collab, std::vector<std::string>& cwork);
void WRIRL(std::string_view title, int nrmat, int ncmat, const int* mat,
           int ldmat, int itring, std::string_view fmt, const Labels& rowlab,
           const Labels& collab);

// Options and page size, kept between calls.
void WROPT(int iopt, int& iset, int iscope);
void PGOPT(int iopt, int& ipage);

// Automatic formats (10-character texts) and the rendering of one value
// under a one-descriptor format into a 40-character field.
void FMTRR(std::string& fmt, int nra, int nca, const float* a, int lda,
           int itring, int nwidth, int nsig);
void FMTX(std::string& fmt, float value, int nwidth, int nsig);
void FMTVAL(std::string& field, float value, std::string_view vfmt);

}  // namespace coxpct
