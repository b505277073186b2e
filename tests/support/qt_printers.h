// How GoogleTest prints the Qt values that tests compare: texts as text,
// geometry as numbers, a picture by its size, format and a checksum, instead
// of dumps of the objects' bytes. Every test program that uses Qt gets this
// header before its own code (see tests/CMakeLists.txt); GoogleTest finds the
// printers by the argument's type, and a list of these values (QStringList,
// QList<QRect>) is printed element by element with them.
#ifndef VOLMAR_TESTS_QT_PRINTERS_H
#define VOLMAR_TESTS_QT_PRINTERS_H

#ifdef __cplusplus

#include <cstdint>
#include <ostream>

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>

// A text in double quotes, as UTF-8, with quotes, backslashes and control
// characters escaped so that the text's end and any odd character show.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"';
    for (const char c : text.toUtf8()) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            *os << '\\' << c;
        } else if (c == '\n') {
            *os << "\\n";
        } else if (c == '\t') {
            *os << "\\t";
        } else if (u < 0x20 || u == 0x7F) {
            static const char digits[] = "0123456789ABCDEF";
            *os << "\\x" << digits[u >> 4] << digits[u & 15];
        } else {
            *os << c;
        }
    }
    *os << '"';
}

inline void PrintTo(const QByteArray& bytes, std::ostream* os) {
    *os << bytes.size() << " bytes ";
    PrintTo(QString::fromLatin1(bytes.left(200)), os);
    if (bytes.size() > 200) *os << "...";
}

inline void PrintTo(const QPoint& p, std::ostream* os) { *os << '(' << p.x() << ", " << p.y() << ')'; }

inline void PrintTo(const QSize& s, std::ostream* os) { *os << s.width() << 'x' << s.height(); }

inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << r.width() << 'x' << r.height() << " at (" << r.x() << ", " << r.y() << ')';
}

inline void PrintTo(const QPointF& p, std::ostream* os) { *os << '(' << p.x() << ", " << p.y() << ')'; }

inline void PrintTo(const QSizeF& s, std::ostream* os) { *os << s.width() << 'x' << s.height(); }

inline void PrintTo(const QRectF& r, std::ostream* os) {
    *os << r.width() << 'x' << r.height() << " at (" << r.x() << ", " << r.y() << ')';
}

// A colour as red, green, blue and alpha.
inline void PrintTo(const QColor& c, std::ostream* os) {
    if (!c.isValid()) {
        *os << "invalid colour";
        return;
    }
    *os << "rgba(" << c.red() << ", " << c.green() << ", " << c.blue() << ", " << c.alpha() << ')';
}

// Two pictures that differ print differently: the checksum covers every
// pixel's visible bits (and the palette of an indexed picture).
inline void PrintTo(const QImage& image, std::ostream* os) {
    if (image.isNull()) {
        *os << "null picture";
        return;
    }
    uint64_t sum = 1469598103934665603ull;  // FNV-1a over the rows' pixel bytes
    const int rowBytes = (image.width() * image.depth() + 7) / 8;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        for (int i = 0; i < rowBytes; ++i) sum = (sum ^ row[i]) * 1099511628211ull;
    }
    for (const QRgb c : image.colorTable()) sum = (sum ^ c) * 1099511628211ull;
    *os << image.width() << 'x' << image.height() << " picture, format " << int(image.format()) << ", depth "
        << image.depth() << ", checksum " << std::hex << sum << std::dec;
}

#endif  // __cplusplus
#endif  // VOLMAR_TESTS_QT_PRINTERS_H
