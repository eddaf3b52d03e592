// store keys: every key of the preference store the game reads or writes
#pragma once

#include <array>
#include <string_view>

namespace crowdrun::keys {

// Integers unless marked float.
inline constexpr std::string_view First = "First";
inline constexpr std::string_view LevelNo = "levelNo";
inline constexpr std::string_view Cash = "cash";
inline constexpr std::string_view Keys = "keys";
inline constexpr std::string_view NoOfKey = "noofkey";
inline constexpr std::string_view Mat = "mat";
inline constexpr std::string_view Propss = "propss";
inline constexpr std::string_view Sheild = "sheild";
inline constexpr std::string_view Weapon = "weapon";
inline constexpr std::string_view ShieldCash = "shieldcash";
inline constexpr std::string_view WeaponCash = "weaponcash";
inline constexpr std::string_view PlayerShield = "playershield";  // float
inline constexpr std::string_view PlayerWeapon = "playerweapon";  // float
inline constexpr std::string_view AdmobReward = "AdmobReward";
inline constexpr std::string_view AdmobRewardHealth = "AdmobRewardhealth";
inline constexpr std::string_view CoinWin = "coinwin";
inline constexpr std::string_view Check = "check";
inline constexpr std::string_view Hello = "hello";
inline constexpr std::string_view Sound = "sound";
inline constexpr std::string_view Vib = "vib";

// Shop slots: "buy00" .. "buy16" (there is no "buy17"; its button writes "buy16").
inline constexpr std::array<std::string_view, 17> Buy = {"buy00", "buy01", "buy02", "buy03", "buy04", "buy05",
                                                         "buy06", "buy07", "buy08", "buy09", "buy10", "buy11",
                                                         "buy12", "buy13", "buy14", "buy15", "buy16"};

// Kept by the advertising service itself; no game key may use these names.
inline constexpr std::string_view UserConsent = "UserConsent";
inline constexpr std::string_view CcpaConsent = "CcpaConsent";
inline constexpr std::string_view RemoveAds = "RemoveAds";

}  // namespace crowdrun::keys
