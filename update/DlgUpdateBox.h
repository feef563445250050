#pragma once
// placeholder, filled in next
