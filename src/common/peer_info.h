#pragma once

#include <QMetaType>

#include <cstdint>
#include <string>
#include <vector>

// The identity part of a student or teacher.
struct PeerBaseInfo {
  int64_t id = 0;
  int32_t peerNumber1 = 0;
  std::string peerText1;
  std::string peerText2;
  std::string accId;
  std::string portraitUrl;
  std::wstring peerWideText;
  std::string name;
  int64_t peerNumber2 = 0;
  std::string province;
  int32_t currentStatus = 0;
};

// A student as the my-students pages show it.
struct PeerInfo : PeerBaseInfo {
  std::string grade;
  std::string peerText3;
  double priceOnline = 0;
  int32_t peerNumber3 = 0;
  std::string remarkName;
  int32_t gender = 0;
  double peerAmount = 0;
  std::string peerText4;
  int32_t peerNumber4 = 0;
  int32_t peerNumber5 = 0;
  int32_t age = 0;
  std::string personalSign;
  std::string remark;
  std::string imRemarkName;
  double accountBalance = 0;
  int32_t trialBalance = 0;
  // Set by the readers; false until then so that a copy never reads an indeterminate bool.
  bool onlineStatus = false;
  bool isStar = false;
};

// A teacher's detail for the homepage.
struct PeerExtInfo : PeerInfo {
  double score = 0;
  int32_t stuNumber = 0;
  std::string region;
  int32_t teachAge = 0;
  int32_t teachMinites = 0;
  std::string rank;
  std::wstring chessType;
  std::vector<std::wstring> tagList;
  std::vector<std::wstring> verifyInfo;
  std::wstring introduce;
  int32_t extNumber = 0;
  std::wstring extWideText;
};

Q_DECLARE_METATYPE(PeerInfo)
