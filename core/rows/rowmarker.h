#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include <limits>

class GridModel;
class TypingHelp;

// Keeps the notes of the rows a grid marks (TypingHelp::remark's mark: an
// exhibitor close to a known one) on its GridModel. The help is asked for
// the rows in sight only, each row once while neither the rows nor the
// help change: scrolling back asks nothing, a paint never asks.
class RowMarker {
public:
    explicit RowMarker(GridModel &rows);

    // Where the marks come from; none: no marks.
    void setHelp(const TypingHelp *help);
    // The help's answers may have changed (a newer register): every row is
    // asked again at the next refresh.
    void invalidate() { m_valid = false; }

    // Makes sure the data rows first to last (grid rows, clamped) have been
    // asked since the last change of the rows or of the help, and puts the
    // notes on the model. The notes of rows out of sight are kept while
    // nothing changed, and dropped when something did. At most `most` rows
    // are asked (the others at a later call), so that a call never keeps
    // the window long. Returns the number of rows asked now.
    int refresh(int first, int last, int most = std::numeric_limits<int>::max());

private:
    GridModel &m_rows;
    const TypingHelp *m_help = nullptr;
    bool m_valid = false;
    quint64 m_generation = 0;
    int m_rowCount = 0;
    QSet<int> m_asked;
    QHash<int, QString> m_notes;
};
