#include "search/MatchExpression.hpp"

namespace {

bool isWordCharacter(QChar c) {
    return c.isLetterOrNumber() || c.isMark();
}

} // namespace

QString MatchExpression::fromTyped(const QString& typed) {
    QString expression;
    qsizetype i = 0;
    while (i < typed.size()) {
        if (!isWordCharacter(typed[i])) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < typed.size() && isWordCharacter(typed[i]))
            ++i;
        if (!expression.isEmpty())
            expression += u' ';
        // A word holds no quote, so it needs no escaping inside the quotes.
        expression += u'"';
        expression += QStringView(typed).mid(start, i - start);
        expression += u"\"*";
    }
    return expression;
}
