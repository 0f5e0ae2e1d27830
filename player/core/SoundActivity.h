// SoundActivity: the player's record of the sound that script code keeps
// busy: the count of active sound users (a Sound that extracts holds one
// while its decoder lives), the time until which sound supplied by script
// lasts (the latest time given is kept) and the last time sound was
// supplied (it never moves back).
//
// Invariant: the count never goes below 0. Main thread only.
#pragma once

#include <cstdint>

namespace player {

class SoundActivity {
 public:
  void addUser() { ++m_users; }
  void removeUser() {
    if (m_users > 0) --m_users;
  }
  int32_t users() const { return m_users; }

  // Supplied sound lasts until the time, in milliseconds of the player's
  // clock; an earlier time than the one kept changes nothing.
  void soundDueUntil(double milliseconds) {
    if (milliseconds > m_soundDue) m_soundDue = milliseconds;
  }
  double soundDue() const { return m_soundDue; }
  void noteActivity(int32_t now) {
    if (now > m_lastActivity) m_lastActivity = now;
  }
  int32_t lastActivity() const { return m_lastActivity; }

 private:
  int32_t m_users = 0;
  double m_soundDue = 0;
  int32_t m_lastActivity = 0;
};

}  // namespace player
