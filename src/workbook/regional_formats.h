#pragma once

#include <memory>
#include <string>

namespace xls {

// The desktop's regional short date and short time patterns, read when a
// workbook is created. Tests inject their own.
class RegionalFormats {
public:
    virtual ~RegionalFormats() = default;
    virtual std::u16string ShortDate() const = 0;
    virtual std::u16string ShortTime() const = 0;
};

// Patterns for desktops without a regional settings service.
class FixedRegionalFormats final : public RegionalFormats {
public:
    FixedRegionalFormats(std::u16string short_date = u"dd/MM/yyyy", std::u16string short_time = u"HH:mm")
        : short_date_(std::move(short_date)), short_time_(std::move(short_time)) {}
    std::u16string ShortDate() const override { return short_date_; }
    std::u16string ShortTime() const override { return short_time_; }

private:
    std::u16string short_date_;
    std::u16string short_time_;
};

// The platform's regional formats (fixed patterns on Linux).
std::shared_ptr<const RegionalFormats> DefaultRegionalFormats();

}  // namespace xls
