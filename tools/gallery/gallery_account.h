#pragma once

#include <QString>

// The account page over the service double's demo wallet: the main account page, the
// balance details and the get-cash notice. With a screenshot path "dir/name.png" it saves
// "dir/name_account.png", "..._account_review.png" (a teacher still under review),
// "..._balance_details.png" and "..._get_cash.png", then quits.
int RunAccountGallery(const QString& screenshot);
