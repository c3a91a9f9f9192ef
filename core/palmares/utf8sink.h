#pragma once

#include <QIODevice>
#include <QString>

namespace palmares {

// Text written to a device in UTF-8 as it is made, a piece at a time, so
// that a long document is never held whole. The text is gathered in a small
// buffer and given to the device after a whole line (mark() between lines):
// a piece never ends within a character.
class Utf8Sink {
public:
    explicit Utf8Sink(QIODevice &device) : m_device(device) { m_text.reserve(kPiece + 4096); }

    Utf8Sink &operator<<(const QString &text)
    {
        m_text += text;
        return *this;
    }
    Utf8Sink &operator<<(QStringView text)
    {
        m_text += text;
        return *this;
    }
    Utf8Sink &operator<<(QLatin1String text)
    {
        m_text += text;
        return *this;
    }
    Utf8Sink &operator<<(QChar c)
    {
        m_text += c;
        return *this;
    }

    // A place where the text may be cut: gives the device what was gathered
    // once there is enough of it.
    void mark()
    {
        if (m_text.size() >= kPiece)
            flush();
    }

    // Gives the device everything; false when it refused bytes (then or
    // before).
    bool flush()
    {
        if (!m_text.isEmpty()) {
            const QByteArray bytes = m_text.toUtf8();
            m_ok = m_ok && m_device.write(bytes) == bytes.size();
            m_text.resize(0);
        }
        return m_ok;
    }

private:
    static constexpr qsizetype kPiece = 1 << 15;
    QIODevice &m_device;
    QString m_text;
    bool m_ok = true;
};

} // namespace palmares
