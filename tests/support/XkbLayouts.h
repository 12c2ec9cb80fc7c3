#pragma once

#include <QString>
#include <QStringList>

namespace tavi::test {

// setxkbmap's arguments for a layout list such as "th,us" or "us(dvorak)": a variant goes in
// parentheses after its layout. setxkbmap ignores that form itself, and xkb-data 2.42 and later
// have Dvorak only as a variant of us (no top-level "dvorak").
inline QStringList xkbLayoutArguments(const QString& layouts) {
    QStringList names, variants;
    for (const QString& layout : layouts.split(',')) {
        const qsizetype open = layout.indexOf('(');
        names << (open < 0 ? layout : layout.left(open));
        variants << (open < 0 || !layout.endsWith(')') ? QString() : layout.mid(open + 1).chopped(1));
    }
    return {"-layout", names.join(','), "-variant", variants.join(',')};
}

}  // namespace tavi::test
