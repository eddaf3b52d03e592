// tags and animation parameter names: the scene vocabulary every behaviour shares
#pragma once

#include <string_view>

namespace crowdrun::tags {

inline constexpr std::string_view Player = "Player";        // the crowd's parent object
inline constexpr std::string_view Companion = "Companion";  // a crowd member, no shield
inline constexpr std::string_view Shielded = "asd";         // a crowd member while the shield is up
inline constexpr std::string_view Enemy = "enemy";
inline constexpr std::string_view NoRecruit = "enem";  // idle characters not recruited by proximity
inline constexpr std::string_view Invincible = "Invincible";
inline constexpr std::string_view Ground = "ground";
inline constexpr std::string_view Jump = "jump";
inline constexpr std::string_view Finish = "Finish";
inline constexpr std::string_view Run = "run";
inline constexpr std::string_view Hue = "hue";
inline constexpr std::string_view Sphare = "sphare";
inline constexpr std::string_view Cannon = "cannon";
inline constexpr std::string_view Blast = "blast";  // an exploding sphere's blast (named in the run's record)

}  // namespace crowdrun::tags

namespace crowdrun::anim {

inline constexpr std::string_view MoveSpeed = "MoveSpeed";    // float
inline constexpr std::string_view Grounded = "Grounded";      // bool
inline constexpr std::string_view Fight = "fight";            // bool
inline constexpr std::string_view Dead = "dead";              // bool
inline constexpr std::string_view Knocked = "knocked";        // bool
inline constexpr std::string_view CamToMove = "camtomove";    // bool
inline constexpr std::string_view Panal = "panal";            // bool
inline constexpr std::string_view WhichDance = "whichdance";  // integer
inline constexpr std::string_view CannonClip = "zxczxc";      // legacy clip

}  // namespace crowdrun::anim
