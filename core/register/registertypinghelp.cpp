#include "core/register/registertypinghelp.h"

#include "core/ring/ageclass.h"

#include "core/register/entrychecks.h"
#include "core/register/registeroverlay.h"
#include "core/text/textutil.h"

RegisterTypingHelp::RegisterTypingHelp(std::function<RegisterSnapshotPtr()> snapshot, int category)
    : m_snapshot(std::move(snapshot))
    , m_category(category)
{
}

QList<Completion> RegisterTypingHelp::complete(const GridModel &rows, int row, int column) const
{
    const RegisterSnapshotPtr snap = m_snapshot();
    QList<Completion> out;
    if (!snap || row < 1 || row >= rows.Rows())
        return out;
    const QString typed = trimBlanks(rows.TextMatrix(row, column));
    switch (column) {
    case Column::Nom: {
        if (typed.size() < 2)
            break;
        // Owners typed into other rows of this sitting are offered too; the
        // row being typed is not one of them.
        const RegisterOverlay &open = overlay(rows);
        for (int id : snap->completeOwners(typed, &open, 8, row - 1))
            out.append({snap->ownerShown(id, &open),
                        {{Column::Nom, snap->ownerName(id, &open)},
                         {Column::Localite, snap->ownerLocality(id, &open)}},
                        Column::Pigeon});
        break;
    }
    case Column::Localite:
        if (typed.size() < 2)
            break;
        for (int id : snap->completeLocalities(typed, 8)) {
            const QString shown = snap->localities[size_t(id)].shown;
            out.append({shown, {{Column::Localite, shown}}, Column::Pigeon});
        }
        break;
    case Column::Pigeon: {
        // An old bird of this owner shown again.
        const int owner = snap->ownerOf(trimBlanks(rows.TextMatrix(row, Column::Nom)),
                                        trimBlanks(rows.TextMatrix(row, Column::Localite)));
        if (owner < 0)
            break;
        for (int id : snap->completeRings(owner, typed, 8)) {
            const QString shown = snap->ringAt(id).shown();
            out.append({shown, {{Column::Pigeon, shown}}, Column::Region});
        }
        break;
    }
    default:
        break;
    }
    // A line that would change nothing is no help.
    if (out.size() == 1 && out.front().cells.size() == 1 && out.front().cells.front().second == typed)
        out.clear();
    return out;
}

QString RegisterTypingHelp::remark(const GridModel &rows, int row, bool *mark) const
{
    *mark = false;
    if (row < 1 || row >= rows.Rows() || !GridModel::hasText(rows.dataRow(row)))
        return QString();
    // A ring of another age class than the category's: allowed (the
    // secretary decides), said and marked.
    const QString age = rings::ageClassNote(rows.dataRow(row).cell(Column::Pigeon),
                                            rings::ageClassOfCategory(m_category), m_season);
    QStringList lines;
    const RegisterSnapshotPtr snap = m_snapshot();
    if (snap) {
        const RowNotes notes = checkRow(*snap, overlay(rows), row - 1);
        *mark = !notes.owner.isEmpty();
        lines = notes.lines();
    }
    if (!age.isEmpty()) {
        lines.prepend(age);
        *mark = true;
    }
    return lines.join(QStringLiteral(" · "));
}

const RegisterOverlay &RegisterTypingHelp::overlay(const GridModel &rows) const
{
    m_overlay.follow(m_category, rows);
    return m_overlay;
}
