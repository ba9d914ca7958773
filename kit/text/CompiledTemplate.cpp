// An English sentence pattern with "{0}", "{1}", … placeholders and its translated form.
#include "kit/text/CompiledTemplate.h"

#include "kit/text/VornTextScalars.h"

#include <array>
#include <span>

namespace vornkit {

namespace {

// Builds the marker for one placeholder index; for example, 2 gives "{2}".
std::string placeholder(std::size_t index) {
    return "{" + std::to_string(index) + "}";
}

} // namespace

// Placeholders must appear in ascending order, because "{1}" is searched for only after "{0}"; a
// "{1}" placed before "{0}" stays inside a literal. For example, "Delete {0} files?" gives the
// literals "Delete " and " files?", a count of 1 and a weight of 14.
std::optional<CompiledTemplate> CompiledTemplate::compile(std::string_view source,
                                                          std::string_view target) {
    CompiledTemplate compiled;
    std::size_t position = 0;
    while (true) {
        const std::string marker = placeholder(compiled.m_placeholderCount);
        const std::size_t found = source.find(marker, position);
        if (found == std::string_view::npos) {
            break;
        }
        compiled.m_sourceLiterals.emplace_back(source.substr(position, found - position));
        position = found + marker.size();
        ++compiled.m_placeholderCount;
    }
    // A source without "{0}" has no placeholders and is not a template.
    if (compiled.m_placeholderCount == 0) {
        return std::nullopt;
    }
    compiled.m_sourceLiterals.emplace_back(source.substr(position));
    for (const std::string& literal : compiled.m_sourceLiterals) {
        compiled.m_literalWeight += detail::scalarCount(literal);
    }
    // Rejects patterns that are almost all placeholder, such as "{0}" alone (weight 0) or
    // "{0}:{1}" (weight 1), which would fit nearly any text.
    if (compiled.m_literalWeight < 2) {
        return std::nullopt;
    }
    compiled.m_targetTemplate = std::string(target);
    return compiled;
}

std::optional<std::string> CompiledTemplate::apply(std::string_view text) const {
    return apply(text, detail::scalarCount(text));
}

std::optional<std::string> CompiledTemplate::apply(std::string_view text,
                                                   std::size_t textCharacters) const {
    // Every value must be non-empty, so a text with fewer characters than the literals can never
    // fit; this rejects it before any string work.
    if (textCharacters < m_literalWeight) {
        return std::nullopt;
    }
    const std::string& first = m_sourceLiterals.front();
    const std::string& last = m_sourceLiterals.back();
    if (!text.starts_with(first) || !text.ends_with(last)) {
        return std::nullopt;
    }
    // Guards the subtraction below: the leading and trailing literals must not overlap within the
    // text.
    if (first.size() + last.size() > text.size()) {
        return std::nullopt;
    }
    std::string_view capture = text.substr(first.size(), text.size() - first.size() - last.size());

    // Values stay on the stack for the usual handful of placeholders.
    std::array<std::string_view, 8> inlineValues;
    std::vector<std::string_view> heapValues;
    std::size_t valueCount = 0;
    auto pushValue = [&](std::string_view value) {
        // The choice depends only on the placeholder count, so all values of one call land in the
        // same store, and the span below picks that store.
        if (m_placeholderCount <= inlineValues.size()) {
            inlineValues[valueCount++] = value;
        } else {
            heapValues.push_back(value);
            ++valueCount;
        }
    };
    for (std::size_t i = 1; i + 1 < m_sourceLiterals.size(); ++i) {
        const std::string& middle = m_sourceLiterals[i];
        // Two adjacent placeholders cannot be told apart.
        if (middle.empty()) {
            return std::nullopt;
        }
        // Takes the first occurrence of each middle literal. For example, "Page {0} of {1}"
        // against "Page 3 of 10" yields the values "3" and "10".
        const std::size_t found = capture.find(middle);
        if (found == std::string_view::npos) {
            return std::nullopt;
        }
        pushValue(capture.substr(0, found));
        capture.remove_prefix(found + middle.size());
    }
    pushValue(capture);
    const std::span<const std::string_view> values =
        m_placeholderCount <= inlineValues.size()
            ? std::span<const std::string_view>(inlineValues.data(), valueCount)
            : std::span<const std::string_view>(heapValues);
    for (const std::string_view value : values) {
        // A value that is empty, as in "Page  of 10", makes the text not fit.
        if (value.empty()) {
            return std::nullopt;
        }
    }

    std::string result = m_targetTemplate;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::string marker = placeholder(i);
        for (std::size_t at = result.find(marker); at != std::string::npos;
             at = result.find(marker, at + values[i].size())) {
            result.replace(at, marker.size(), values[i]);
        }
    }
    return result;
}

} // namespace vornkit
