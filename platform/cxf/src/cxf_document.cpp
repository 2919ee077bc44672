/*
 * Implements the Document helpers: finding, appending and removing objects by ObjectType, keyed
 * lookup and replacement of custom sets, colour specifications and header tags, and the fixed
 * component count per colour kind. The keyed operations share two templates that compare a member,
 * reached through a member pointer, with a name and act only on the first match.
 */
#include "cxf/cxf_document.h"

#include <algorithm>
#include <set>

namespace huemaro::cxf {

std::size_t valueCount(ColorKind kind)
{
    switch (kind) {
    case ColorKind::XYZ:
    case ColorKind::Lab:
    case ColorKind::RGB:
        return 3;
    case ColorKind::CMYK:
        return 4;
    case ColorKind::Spectrum:
    case ColorKind::Channels:
        break;
    }
    // Spectrum and Channels fall through to 0, meaning any count.
    return 0;
}

std::vector<const Object*> Document::objectsOfType(std::string_view type) const
{
    std::vector<const Object*> found;
    for (const Object& object : objects) {
        if (object.type == type)
            found.push_back(&object);
    }
    return found;
}

void Document::addObjects(const std::string& type, const std::vector<ColorValue>& colors)
{
    // Ids are checked against every object in the document, not just those of this type, so
    // removing a set and adding one never reuses a live id.
    std::set<std::string> ids;
    for (const Object& object : objects)
        ids.insert(object.id);
    // Example: the sample document holds o1 to o8; after its two Targets are removed six objects
    // remain, next starts at 7, o7 and o8 are taken, and the new object gets o9.
    std::size_t next = objects.size() + 1;
    // Names continue from the count already of this type: with two Targets present, the next name
    // is "Targets 3".
    std::size_t number = objectsOfType(type).size();
    for (const ColorValue& color : colors) {
        std::string id;
        do {
            id = "o" + std::to_string(next++);
        } while (ids.count(id) != 0);
        ids.insert(id);
        Object object;
        object.type = type;
        object.name = type + " " + std::to_string(++number);
        object.id = id;
        object.colors.push_back(color);
        objects.push_back(std::move(object));
    }
}

void Document::removeObjectsOfType(std::string_view type)
{
    objects.erase(std::remove_if(objects.begin(), objects.end(), [type](const Object& o) { return o.type == type; }),
                  objects.end());
}

namespace {

// The element whose `key` member equals `name`, or null.
template <class T, class Key>
const T* findBy(const std::vector<T>& items, Key key, std::string_view name)
{
    for (const T& item : items) {
        // With duplicate keys the first element wins.
        if (item.*key == name)
            return &item;
    }
    return nullptr;
}

// Replaces the element with the same `key` as `item`, or appends it.
template <class T, class Key>
void replaceOrAppend(std::vector<T>& items, Key key, T item)
{
    // Only the first element with an equal key is replaced; any later duplicates stay as they are.
    for (T& existing : items) {
        if (existing.*key == item.*key) {
            existing = std::move(item);
            return;
        }
    }
    items.push_back(std::move(item));
}

} // namespace

const CustomSet* Document::customSet(std::string_view name) const
{
    return findBy(customSets, &CustomSet::name, name);
}

void Document::setCustomSet(CustomSet set)
{
    replaceOrAppend(customSets, &CustomSet::name, std::move(set));
}

const ColorSpecification* Document::specification(std::string_view id) const
{
    return findBy(specifications, &ColorSpecification::id, id);
}

void Document::setSpecification(ColorSpecification spec)
{
    replaceOrAppend(specifications, &ColorSpecification::id, std::move(spec));
}

std::optional<std::string> Document::headerTag(std::string_view name) const
{
    const NameValue* tag = findBy(headerTags, &NameValue::name, name);
    return tag ? std::optional<std::string>(tag->value) : std::nullopt;
}

void Document::setHeaderTag(const std::string& name, const std::string& value)
{
    replaceOrAppend(headerTags, &NameValue::name, NameValue{name, value});
}

} // namespace huemaro::cxf
