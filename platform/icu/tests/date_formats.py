# The date-format service's reference: ICU's own formatters through
# python3-icu (Debian's package, so run by /usr/bin/python3). Prints one
# line per case; texts are UTF-16 units in hexadecimal, names joined by ",".
#
#   style|locale|dateStyle|timeStyle|year|month|day|hour|minute|second|pattern|text
#       the pattern of the two styles (the service's numbers: 1 long,
#       2 short, 3 none, 4 medium) and the UTC fields formatted in GMT
#   names|locale|kind|name,name,...   the six name lists of the service
#   firstday|locale|weekday           0 Sunday .. 6 Saturday
#   zone|system zone|zone|year|month|day|hour|minute|second|offset|pattern|text
#       an instant read as local fields of the zone with its offset there
#       (seconds), formatted by the pattern in that zone; the service is run
#       with ICU's system zone set to the first zone
import icu

LOCALES = ["en_US", "fr_FR", "ja_JP", "fa_IR"]
# The service's style numbers and ICU's styles.
STYLES = [(1, icu.DateFormat.LONG), (2, icu.DateFormat.SHORT), (3, icu.DateFormat.NONE),
          (4, icu.DateFormat.MEDIUM)]
# UTC fields: year, month 1-12, day, hour, minute, second.
DATES = [(2010, 7, 15, 13, 5, 9), (1601, 1, 1, 0, 0, 0), (30827, 12, 31, 23, 59, 59), (2024, 2, 29, 0, 30, 0)]


def hex_units(text):
    data = text.encode("utf-16-be")
    return data.hex()


gmt = icu.TimeZone.createTimeZone("GMT")


def instant(fields):
    # ICU's Gregorian calendar in GMT gives the instant (seconds) of the fields.
    calendar = icu.GregorianCalendar(gmt)
    calendar.clear()
    year, month, day, hour, minute, second = fields
    calendar.set(year, month - 1, day, hour, minute, second)
    return calendar.getTime()


for name in LOCALES:
    locale = icu.Locale(name)
    for date_number, date_style in STYLES:
        for time_number, time_style in STYLES:
            if date_number == 3 and time_number == 3:
                continue  # ICU has no format of no style
            formatter = icu.DateFormat.createDateTimeInstance(date_style, time_style, locale)
            formatter.setTimeZone(gmt)
            for fields in DATES:
                text = formatter.format(instant(fields))
                print("style|%s|%d|%d|%s|%s|%s" % (name, date_number, time_number, "|".join(map(str, fields)),
                                                   hex_units(formatter.toPattern()), hex_units(text)))
    symbols = icu.DateFormat.createDateTimeInstance(icu.DateFormat.LONG, icu.DateFormat.LONG,
                                                    locale).getDateFormatSymbols()
    S = icu.DateFormatSymbols
    lists = [
        (1, symbols.getMonths(S.FORMAT, S.WIDE)),
        (2, symbols.getMonths(S.STANDALONE, S.WIDE)),
        (3, symbols.getMonths(S.FORMAT, S.ABBREVIATED)),
        (4, symbols.getWeekdays(S.FORMAT, S.WIDE)[1:]),
        (5, symbols.getWeekdays(S.FORMAT, S.ABBREVIATED)[1:]),
        (6, symbols.getWeekdays(S.STANDALONE, S.NARROW)[1:]),
    ]
    for kind, names in lists:
        print("names|%s|%d|%s" % (name, kind, ",".join(hex_units(n) for n in names)))
    print("firstday|%s|%d" % (name, icu.Calendar.createInstance(locale).getFirstDayOfWeek() - 1))

# Asia/Tehran kept daylight saving until 2022 (+04:30 in summer, +03:30 in
# winter); a fixed zone stands for an offset the system zone does not give.
ZONE_PATTERN = "yyyy-MM-dd HH:mm:ss zzzz"
for system, zone, seconds in [("Asia/Tehran", "Asia/Tehran", 1279199109), ("Asia/Tehran", "Asia/Tehran", 1263560709),
                              ("Asia/Tehran", "GMT+01:00", 1279199109), ("Asia/Tehran", "GMT-09:30", 1263560709)]:
    tz = icu.TimeZone.createTimeZone(zone)
    calendar = icu.GregorianCalendar(tz)
    calendar.setTime(float(seconds))
    C = icu.Calendar
    fields = [calendar.get(C.YEAR), calendar.get(C.MONTH) + 1, calendar.get(C.DATE), calendar.get(C.HOUR_OF_DAY),
              calendar.get(C.MINUTE), calendar.get(C.SECOND)]
    offset = (calendar.get(C.ZONE_OFFSET) + calendar.get(C.DST_OFFSET)) // 1000
    formatter = icu.SimpleDateFormat(ZONE_PATTERN, icu.Locale("en_US"))
    formatter.setTimeZone(tz)
    print("zone|%s|%s|%s|%d|%s|%s" % (system, zone, "|".join(map(str, fields)), offset, hex_units(ZONE_PATTERN),
                                      hex_units(formatter.format(float(seconds)))))
