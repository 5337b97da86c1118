// Line breaks between the runtime's Chr(13) texts and the toolkit's "\n" texts.
#include "qtbridge.h"

namespace framework {

QString linesToQString(std::string_view text) {
    QString s = toQString(text);
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

std::string linesFromQString(const QString &text) {
    QString s = text;
    s.replace(QChar::ParagraphSeparator, QLatin1Char('\r'));
    s.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    return toStdString(s);
}

}  // namespace framework
