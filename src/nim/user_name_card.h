#pragma once

// A user's profile card and the black and mute lists, with their JSON.

#include <cstdint>
#include <list>
#include <string>

#include <json/value.h>

namespace nim {

// Fields with an availability bit are written back only when set (or read).
class UserNameCard {
 public:
  enum Bit : uint32_t {
    kName = 0x01,
    kIcon = 0x02,
    kGender = 0x04,
    kBirth = 0x08,
    kMobile = 0x10,
    kEmail = 0x20,
    kSignature = 0x40,
    kExtension = 0x80,
  };

  UserNameCard() = default;
  explicit UserNameCard(const std::string& accid) : accid_(accid) {}

  void SetAccId(const std::string& id) { accid_ = id; }
  void SetName(const std::string& v) { name_ = v; bits_ |= kName; }
  void SetIconUrl(const std::string& v) { icon_url_ = v; bits_ |= kIcon; }
  void SetSignature(const std::string& v) { signature_ = v; bits_ |= kSignature; }
  void SetGender(int32_t v) { gender_ = v; bits_ |= kGender; }
  void SetEmail(const std::string& v) { email_ = v; bits_ |= kEmail; }
  void SetBirth(const std::string& v) { birth_ = v; bits_ |= kBirth; }
  void SetMobile(const std::string& v) { mobile_ = v; bits_ |= kMobile; }
  void SetExpand(const Json::Value& v) { expand_ = v; bits_ |= kExtension; }
  void SetCreateTimetag(int64_t v) { create_timetag_ = v; }
  void SetUpdateTimetag(int64_t v) { update_timetag_ = v; }

  const std::string& GetAccId() const { return accid_; }
  const std::string& GetName() const { return name_; }
  const std::string& GetIconUrl() const { return icon_url_; }
  const std::string& GetSignature() const { return signature_; }
  int32_t GetGender() const { return gender_; }
  const std::string& GetEmail() const { return email_; }
  const std::string& GetBirth() const { return birth_; }
  const std::string& GetMobile() const { return mobile_; }
  const Json::Value& GetExpand() const { return expand_; }
  int64_t GetCreateTimetag() const { return create_timetag_; }
  int64_t GetUpdateTimetag() const { return update_timetag_; }
  bool ExistValue(Bit bit) const { return (bits_ & bit) != 0; }
  uint32_t Bits() const { return bits_; }

  // "accid" and the set fields; never the time tags.
  std::string ToJsonString() const;

 private:
  std::string accid_;
  std::string name_;
  std::string icon_url_;
  std::string signature_;
  int32_t gender_ = 0;
  std::string email_;
  std::string birth_;
  std::string mobile_;
  Json::Value expand_;
  int64_t create_timetag_ = 0;
  int64_t update_timetag_ = 0;
  uint32_t bits_ = 0;
};

struct BlackListInfo {
  std::string accid_;
  bool set_black_ = true;
  int64_t create_timetag_ = 0;
  int64_t update_timetag_ = 0;
};

struct MuteListInfo {
  std::string accid_;
  bool set_mute_ = true;
  int64_t create_timetag_ = 0;
  int64_t update_timetag_ = 0;
};

// "accid" always; every other key only when present (its bit is then set).
void ParseUserNameCard(const Json::Value& value, UserNameCard& card);
bool ParseNameCardJson(const std::string& text, UserNameCard& card);
// False unless the text (value) is a JSON array; cards are appended.
bool ParseNameCardsJson(const std::string& text, std::list<UserNameCard>& cards);
bool ParseNameCards(const Json::Value& value, std::list<UserNameCard>& cards);
// Elements whose "is_black" is true go to the black list, all others to the mute list.
bool ParseSpecialListInfo(const std::string& text, std::list<BlackListInfo>& black_list,
                          std::list<MuteListInfo>& mute_list);

}  // namespace nim
