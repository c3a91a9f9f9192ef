#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <vector>

// The rows of the category open in an entry window, as the register's
// queries count them: for the working year they stand instead of that
// category's file, so that rows typed but not yet stored are known (an
// owner just typed is offered again, a ring typed twice in the grid is
// seen). Made from the rows whenever they change; it copies the four text
// cells it needs.
class RegisterOverlay {
public:
    struct Row {
        QString card;
        QString name;
        QString locality;
        QString ring;
    };
    // One owner of the open rows (name and locality not both empty).
    struct Owner {
        QString key;
        QString name; // the spelling of its first row
        QString locality;
        QString foldedName;
        int count = 0; // its rows
    };

    RegisterOverlay() = default;
    // The rows of category index (0 to 23): rowCount rows whose cell texts
    // cell(row, column) gives (grid columns, core/data/fiche.h).
    RegisterOverlay(int category, int rowCount, const std::function<QString(int row, int col)> &cell);
    RegisterOverlay(int category, std::vector<Row> rows);

    // -1 for an overlay of no category.
    int category() const { return m_category; }
    const std::vector<Row> &rows() const { return m_rows; }
    const std::vector<Owner> &owners() const { return m_owners; }

    // The rows (from 0) of an owner key, a folded ring, a card number.
    int ownerRows(const QString &key) const;
    QList<int> rowsWithRing(const QString &ring) const;
    QList<int> rowsWithCard(const QString &card) const;

private:
    void index();

    int m_category = -1;
    std::vector<Row> m_rows;
    std::vector<Owner> m_owners;
    QHash<QString, int> m_ownerByKey;
    QHash<QString, QList<int>> m_rowsByRing; // case folded ring
    QHash<QString, QList<int>> m_rowsByCard;
};
