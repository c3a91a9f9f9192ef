// Arbitrary bytes as a category file: any length, any byte in the text
// fields, any bit pattern in the region and the points (NaN, infinities,
// denormals). The loading's rows must show what the record type shows, every
// row must store, and what a save writes must load and save again unchanged.
//
// Input: one byte choosing the decimal separator, then the file's bytes.

#include "fuzzcheck.h"

#include "core/data/fiche.h"
#include "core/rows/categorybytes.h"
#include "core/rows/gridmodel.h"
#include "core/rows/gridrow.h"
#include "core/print/pagelayout.h"
#include "core/text/textutil.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

double pointsOf(const char *record)
{
    double v;
    std::memcpy(&v, record + 72, sizeof v);
    return v;
}

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QChar sep = (data[0] & 1) ? QLatin1Char('.') : QLatin1Char(',');
    const QByteArray file(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    const qsizetype n = file.size() / FICHE::kSize;

    // The loading: one row per whole record, then one blank row.
    const std::vector<GridRow> rows = rowsFromCategoryBytes(file, sep);
    FUZZ_CHECK(static_cast<qsizetype>(rows.size()) == n + 1);
    for (int c = 0; c < GridRow::kCells; ++c)
        FUZZ_CHECK(rows.back().isEmpty(c));

    qsizetype stored = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char *rec = file.constData() + i * FICHE::kSize;
        const GridRow &row = rows[static_cast<size_t>(i)];

        // The record type reads the 80 bytes and writes them back unchanged.
        const FICHE f = decodeFiche(rec);
        char back[FICHE::kSize];
        encodeFiche(f, back);
        FUZZ_CHECK(std::memcmp(back, rec, FICHE::kSize) == 0);

        // The compact row shows the record's cell texts.
        const RowCells cells = recordToCells(f, sep);
        for (int c = 0; c < GridRow::kCells; ++c)
            FUZZ_CHECK_TEXT(row.cell(c) == cells[c], row.cell(c), cells[c]);

        // Both ways from cell texts to a record agree, and a loaded row
        // always stores (its region came from 16 bits).
        char viaRow[FICHE::kSize];
        FUZZ_CHECK(row.toRecord(viaRow));
        FICHE g;
        FUZZ_CHECK(cellsToRecord(cells, &g));
        char viaCells[FICHE::kSize];
        encodeFiche(g, viaCells);
        FUZZ_CHECK(std::memcmp(viaRow, viaCells, FICHE::kSize) == 0);

        // What the store keeps: the text fields trimmed and refitted, the
        // region as it was, the points as shown.
        const int offsets[4] = {0, 10, 38, 60};
        const int widths[4] = {FICHE::kNumeroWidth, FICHE::kNomWidth, FICHE::kLocaliteWidth,
                               FICHE::kPigeonWidth};
        for (int k = 0; k < 4; ++k) {
            const char *p = rec + offsets[k];
            int b = 0;
            int e = widths[k];
            while (b < e && p[b] == ' ')
                ++b;
            while (e > b && p[e - 1] == ' ')
                --e;
            FUZZ_CHECK(std::memcmp(viaRow + offsets[k], p + b, e - b) == 0);
            for (int j = e - b; j < widths[k]; ++j)
                FUZZ_CHECK(viaRow[offsets[k] + j] == ' ');
        }
        FUZZ_CHECK(std::memcmp(viaRow + 58, rec + 58, 2) == 0);
        const double was = pointsOf(rec);
        const double now = pointsOf(viaRow);
        if (std::isfinite(was)) {
            // A finite value stays finite and shows the same.
            FUZZ_CHECK(std::isfinite(now));
            FUZZ_CHECK_TEXT(writeNumber(now, sep) == writeNumber(was, sep), writeNumber(now, sep),
                            writeNumber(was, sep));
            if (was == 0.0)
                FUZZ_CHECK(sameBits(now, 0.0));
        } else {
            // "NaN", "Inf" and "-Inf" hold no leading number: stored as 0.
            FUZZ_CHECK(sameBits(now, 0.0));
        }
        if (!row.isBlank(0))
            ++stored;
    }

    // The save: one record per row with a card number, back to back.
    QByteArray saved;
    qsizetype bad = -1;
    FUZZ_CHECK(buildCategoryBytes(rows, &saved, &bad));
    FUZZ_CHECK(saved.size() == stored * FICHE::kSize);

    // Loaded and saved again, the file does not change any more, and the
    // rows show what they showed, but for non-finite points now shown as 0.
    const std::vector<GridRow> again = rowsFromCategoryBytes(saved, sep);
    QByteArray savedAgain;
    FUZZ_CHECK(buildCategoryBytes(again, &savedAgain, &bad));
    FUZZ_CHECK(savedAgain == saved);
    size_t k = 0;
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
        if (rows[i].isBlank(0))
            continue;
        const GridRow &a = rows[i];
        const GridRow &b = again[k++];
        for (int c = 0; c < 5; ++c)
            FUZZ_CHECK_TEXT(a.cell(c) == b.cell(c), a.cell(c), b.cell(c));
        if (std::isfinite(pointsOf(file.constData() + i * FICHE::kSize)))
            FUZZ_CHECK_TEXT(a.cell(5) == b.cell(5), a.cell(5), b.cell(5));
        else
            FUZZ_CHECK(b.cell(5) == QLatin1String("0"));
    }
    FUZZ_CHECK(k + 1 == again.size());

    // "Menu" ranks before it stores: by the points each row is stored with.
    // Stored, loaded, ranked and stored again, the file does not change; and
    // the printed ranks follow the stored points, highest first.
    auto rankAndStore = [sep](const QByteArray &bytes, std::vector<double> *printed) {
        GridModel model;
        model.setFormatString(QStringLiteral("a|b|c|d|e|f"));
        model.setDecimalSeparator(sep);
        model.setDataRows(rowsFromCategoryBytes(bytes, sep));
        model.Sort(Column::Points, 2, SortRule::StoredPoints);
        if (printed) {
            // Rank r is data row r; the listing stops at the first row
            // stored with no points.
            const RankingPage page = layoutRankingPage(
                QStringLiteral("X"), model.Rows(), [&model](int r, int c) { return model.TextMatrix(r, c); });
            for (int r = 1; r <= page.entries; ++r)
                printed->push_back(model.dataRow(r).storedPoints(Column::Points));
            if (page.entries + 1 < model.Rows())
                FUZZ_CHECK(model.dataRow(page.entries + 1).storedPoints(Column::Points) == 0.0);
        }
        QByteArray out;
        qsizetype badRow = -1;
        FUZZ_CHECK(buildCategoryBytes(model.dataRows(), &out, &badRow));
        return out;
    };
    std::vector<double> printed;
    const QByteArray ranked = rankAndStore(file, &printed);
    FUZZ_CHECK(rankAndStore(ranked, nullptr) == ranked);
    for (size_t e = 0; e < printed.size(); ++e) {
        FUZZ_CHECK(printed[e] != 0.0);
        if (e > 0)
            FUZZ_CHECK(printed[e] <= printed[e - 1]);
    }
    return 0;
}
