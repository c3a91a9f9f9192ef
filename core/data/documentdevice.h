#pragma once

#include <QByteArray>
#include <QIODevice>

class QFileDevice;

// What a document's fill writes into (see categoryfile::writeDocument): the
// bytes go on to the file, opened unbuffered, in large pieces, and every
// piece is checked. The first failure is kept with its cause, and every
// later write fails too, so that a fill that does not look at what its
// writes return (Qt's PDF writer) cannot make a short file pass for a whole
// one. Write only; seeking is allowed (what is gathered goes to the file
// first).
class DocumentDevice : public QIODevice {
public:
    // failAfter, failCode: the writes fail with failCode once failAfter
    // bytes have reached the file (tests: a disk that fills up); a negative
    // failAfter: never.
    explicit DocumentDevice(QFileDevice &file, qint64 failAfter = -1, int failCode = 0);
    ~DocumentDevice() override;

    // Gives the file what is gathered; false when a write failed, now or
    // before.
    bool finish();
    // The errno-like cause of the first failure; 0 when none.
    int failure() const { return m_failure; }

    bool isSequential() const override { return false; }
    bool seek(qint64 pos) override;
    qint64 size() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    bool pass(const char *data, qint64 size);

    static constexpr qsizetype kPiece = 1 << 16;
    QFileDevice &m_file;
    QByteArray m_gathered;
    qint64 m_passed = 0; // bytes the file took, in all
    qint64 m_failAfter;
    int m_failCode;
    int m_failure = 0;
};
