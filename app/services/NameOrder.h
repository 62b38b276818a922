#pragma once

#include <QCollator>
#include <QString>
#include <algorithm>
#include <vector>

namespace tavelle {

// How names shown to the user are ordered: in their language (English for the C locale,
// which collates by code units), case ignored, numbers by value.
QCollator nameCollator();

// Sorts items by the name `nameOf` gives (a std::string), equal names keeping their order.
template <class Item, class NameOf> void sortByName(std::vector<Item>& items, NameOf nameOf) {
    const QCollator collator = nameCollator();
    std::stable_sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        return collator.compare(QString::fromStdString(nameOf(a)),
                                QString::fromStdString(nameOf(b))) < 0;
    });
}

} // namespace tavelle
