// The 37 interface languages, their properties, tag matching and the user's stored choice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unicode/locid.h>
#include <vector>

namespace vornkit {

class VornLanguage {
public:
    // Declaration order is the ordinal order.
    // clang-format off
    enum Case : std::uint8_t {
        ar, az, bg, ca, cs, da, de, el, en, es, fa, fi, fr, he, hi, hr, hu, id, it,
        ja, ko, ms, nb, nl, pl, ptBR, ptPT, ro, ru, sk, sv, th, tr, uk, vi, zhHans, zhHant,
    };
    // clang-format on
    static constexpr std::size_t kCaseCount = 37;
    static constexpr std::string_view kDefaultsKey = "com.marowen.preferredLanguage";
    static constexpr std::string_view kSystemPreferenceCode = "system";

    constexpr VornLanguage(Case value) noexcept
        : m_case(value) {}

    constexpr Case value() const noexcept { return m_case; }
    constexpr std::size_t ordinal() const noexcept { return m_case; }

    // The persisted and file-name form, e.g. "pt-BR".
    std::string_view code() const;
    std::string_view identifier() const { return code(); }
    std::string_view nativeName() const;
    std::string_view englishName() const;
    std::string shortCode() const;
    std::string displayName() const;
    bool isRTL() const;
    icu::Locale locale() const;
    std::optional<VornLanguage> fallbackParent() const;

    static std::span<const VornLanguage> allCases();
    // By English name, locale-aware and ignoring case.
    static const std::vector<VornLanguage>& sortedCases();

    static std::optional<VornLanguage> fromCode(std::string_view code);
    static std::optional<VornLanguage> match(std::string_view tag);
    static VornLanguage resolve(std::span<const std::string> tags);
    static VornLanguage systemResolved();

    static VornLanguage current();
    static void setCurrent(VornLanguage language);
    static void setFollowSystem();
    // Follows the system, then runs body with the stored preference protected from setCurrent.
    static void applyFollowSystem(const std::function<void()>& body);
    static bool isFollowingSystem();
    static std::string storedPreferenceCode();
    static std::string_view defaultsKey() { return kDefaultsKey; }
    static std::string_view systemPreferenceCode() { return kSystemPreferenceCode; }

    // Tolerant reading of the JSON form: never fails, unknown or "system" resolve the system.
    static VornLanguage fromJSON(const nlohmann::json& value);

    friend constexpr bool operator==(VornLanguage, VornLanguage) = default;

private:
    Case m_case;
};

} // namespace vornkit

namespace nlohmann {
template <>
struct adl_serializer<vornkit::VornLanguage> {
    static vornkit::VornLanguage from_json(const json& value);
    static void to_json(json& value, const vornkit::VornLanguage& language);
};
} // namespace nlohmann
