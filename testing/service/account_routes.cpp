// The teacher's wallet: balance, bills page by page and the public profile the account
// page shows, with the bills and amounts kept in memory so that tests can shape them.

#include "service_double.h"

#include <json/json.h>

#include <cstdlib>
#include <regex>

namespace service_double {

namespace {

// A decimal of at most nine digits, so that it fits an int.
bool SmallDecimal(const std::string& text, int* value) {
  // Compiled once and shared by later calls. An empty text, a sign or a blank fails the shape,
  // while leading zeros pass, so "007" gives 7.
  static const std::regex kShape("^\\d{1,9}$");
  // A refusal leaves *value as it was, so callers set their own starting value first.
  if (!std::regex_match(text, kShape)) return false;
  *value = std::atoi(text.c_str());
  return true;
}

// Bill i of the demo account, newest first: lesson incomes, a class-course income, a
// withdrawal now and then, each a day or so before the one above it.
Json::Value DemoBill(int i) {
  struct Kind {
    const char* title;
    const char* description;
    int sign;
    int base;
  };
  // The order of the rows counts: i % 5 picks one, and the status below is tied to row 2.
  static const Kind kKinds[] = {
      {"课程收入", "一对一围棋课 李小明", 1, 4500},
      {"班课收入", "围棋提高班 第3课", 1, 12000},
      {"课程收入", "一对一国际象棋课 张悦", 1, 3600},
      {"提现", "提现到招商银行(尾号6688)", -1, 50000},
      {"平台奖励", "", 1, 1000},
  };
  const Kind& kind = kKinds[i % 5];
  Json::Value bill;
  // One step back is 97000 seconds, about 27 hours: bill 0 is at 1796000000 and bill 1 at
  // 1795903000.
  bill["gmtModify"] = static_cast<Json::Int64>(1796000000LL - 97000LL * i);
  bill["title"] = kind.title;
  bill["description"] = kind.description;
  // The remainder spreads the amounts of one kind: bill 3 is 50000 + 111 = 50111 and, as a
  // withdrawal, has signedAmount -50111; bill 30 is 4500 + 1110 % 900 = 4710.
  const int amount = kind.base + (i * 37) % 900;
  bill["amount"] = amount;
  bill["signedAmount"] = kind.sign * amount;
  // Row 2 is tested first, so bill 32 is "waiting" though 32 % 7 is 4 as well; bills 4 and 11 are
  // "failed".
  bill["status"] = i % 5 == 2 ? "waiting" : (i % 7 == 4 ? "failed" : "payed");
  bill["execReasonId"] = 100 + i % 5;
  return bill;
}

}  // namespace

// The caller must hold mutex_, since account_ is replaced here without taking it.
void ServiceDouble::ResetAccountLocked() { account_ = AccountState(); }

Json::Value ServiceDouble::AccountJsonLocked() const {
  Json::Value out;
  out["balance"] = account_.balance;
  out["totalGain"] = account_.totalGain;
  out["bills"] = account_.bills;
  // Left out until a test sets it, which tells a set amount of 0 from no amount at all.
  if (account_.firstAmountSet) out["firstAmount"] = static_cast<Json::Int64>(account_.firstAmount);
  return out;
}

void ServiceDouble::AddAccountRoutes() {
  Add({"GET", "/trade/external/account/tea-balance", false, Access::kSession, {},
       [this](const httplib::Request&, httplib::Response& res) {
         Json::Value data;
         {
           // The lock covers only the two reads, so that both figures belong to one state.
           std::lock_guard<std::mutex> lock(mutex_);
           data["balance"] = account_.balance;
           data["totalGain"] = account_.totalGain;
         }
         ReplyEnvelope(res, 0, "", data);
       }});
  // Bills newest first, from "offset", at most "limit" (1 to 100) of them.
  Add({"GET", "/trade/external/bill/query", false, Access::kSession, {"offset", "limit"},
       [this](const httplib::Request& req, httplib::Response& res) {
         int offset = 0;
         int limit = 0;
         // The shape check bounds offset at 999999999, so offset + limit below stays within an
         // int. An offset past the last bill is no error and gives an empty array.
         if (!SmallDecimal(req.get_param_value("offset"), &offset) ||
             !SmallDecimal(req.get_param_value("limit"), &limit) || limit < 1 || limit > 100) {
           ReplyEnvelope(res, 30001, "分页参数有误", Json::Value());
           return;
         }
         // A copy taken under the lock lets the page be built without it, and from one state even
         // if a control request changes the account meanwhile.
         AccountState account;
         {
           std::lock_guard<std::mutex> lock(mutex_);
           account = account_;
         }
         Json::Value data(Json::arrayValue);
         for (int i = offset; i < account.bills && i < offset + limit; ++i) {
           Json::Value bill = DemoBill(i);
           // The set amount replaces only the amounts of bill 0, so it shows only on a page with
           // offset 0. With -2500, signedAmount is -2500 and amount 2500; title and status stay
           // those of DemoBill.
           if (i == 0 && account.firstAmountSet) {
             bill["signedAmount"] = static_cast<Json::Int64>(account.firstAmount);
             bill["amount"] = static_cast<Json::Int64>(
                 account.firstAmount < 0 ? -account.firstAmount : account.firstAmount);
           }
           data.append(bill);
         }
         ReplyEnvelope(res, 0, "", data);
       }});
}

void ServiceDouble::HandleAccountControl(const httplib::Request& req, httplib::Response& res) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (req.method == "POST") {
    if (req.has_param("bills")) {
      int bills = 0;
      if (!SmallDecimal(req.get_param_value("bills"), &bills) || bills > kMaxAccountBills) {
        res.status = 400;
        res.set_content("{\"error\":\"bills must be 0 to 1000\"}", "application/json");
        return;
      }
      account_.bills = bills;
    }
    if (req.has_param("balance"))
      account_.balance = std::strtod(req.get_param_value("balance").c_str(), nullptr);
    if (req.has_param("totalGain"))
      account_.totalGain = std::strtod(req.get_param_value("totalGain").c_str(), nullptr);
    if (req.has_param("firstAmount")) {
      // Eighteen digits stay within a 64-bit integer, so the std::stoll below can't throw for
      // range.
      static const std::regex kSigned("^-?\\d{1,18}$");
      const std::string amount = req.get_param_value("firstAmount");
      if (!std::regex_match(amount, kSigned)) {
        res.status = 400;
        res.set_content("{\"error\":\"firstAmount: a signed decimal of at most 18 digits\"}",
                        "application/json");
        return;
      }
      account_.firstAmountSet = true;
      account_.firstAmount = std::stoll(amount);
    }
  }
  // A GET comes straight here, and a POST that succeeds answers with the state it left.
  ReplyJson(res, AccountJsonLocked());
}

}  // namespace service_double
