#include "dialog_filter.h"

#include <QRegularExpression>
#include <QStringList>

namespace volmar::viewer {

QString qtFileFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString text = parts[i].trimmed();
        const QString patterns = parts[i + 1].trimmed();
        if (text.isEmpty() && patterns.isEmpty()) break;
        // The display text may show its patterns already; Qt reads the patterns
        // from the parentheses, so they are replaced by the real ones.
        static const QRegularExpression shown(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
        text.remove(shown);
        QStringList globs;
        for (QString p : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            p = p.trimmed();
            if (p == QLatin1String("*.*")) p = QStringLiteral("*");
            if (!p.isEmpty()) globs << p;
        }
        if (globs.isEmpty()) globs << QStringLiteral("*");
        out << text + QStringLiteral(" (") + globs.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

}  // namespace volmar::viewer
