pragma Singleton

import QtQuick
import Korvalen

// The light and dark themes. Only these settings are our own; the rest is the Universal
// style's default for the brightness.
QtObject {
    function createLightTheme() {
        return {
            "dark": false,
            // Universal.Cobalt, the style's own standard accent.
            "accent": "#0050EF",
            "accentShades": null,
            "background": "#FFFFFF",
            "card": "#FFFFFF",
            "inactiveBackground": "#E8E8E8",
            "inactive": "#5C5C5C",
            "error": "#C42B1C",
            "textOnAccent": "#FFFFFF"
        };
    }

    function createDarkTheme() {
        return {
            "dark": true,
            "accent": "#58A6FF",
            "accentShades": {
                "darkest": "#1F6FEB",
                "darker": "#388BFD",
                "dark": "#58A6FF",
                "normal": "#58A6FF",
                "light": "#79C0FF",
                "lighter": "#A5D6FF",
                "lightest": "#CAE8FF"
            },
            "background": "#0D1117",
            "card": "#161B22",
            "inactiveBackground": "#21262D",
            "inactive": "#8B949E",
            "error": "#FF99A4",
            // Dark text on the light accent, as Windows' own dark theme does.
            "textOnAccent": "#000000"
        };
    }

    readonly property var current: ThemeService.isDarkMode ? createDarkTheme() : createLightTheme()
    readonly property bool dark: current.dark
    readonly property color accent: current.accent
    readonly property color background: current.background
    readonly property color card: current.card
    readonly property color inactiveBackground: current.inactiveBackground
    readonly property color inactive: current.inactive
    readonly property color error: current.error
    readonly property color textOnAccent: current.textOnAccent
}
